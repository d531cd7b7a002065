#pragma once

#include <map>
#include <string>

#include "apply/model/model.h"
#include "apply/sort/sort.h"

// Patch ordering of the SPARC edition: layer after layer, each layer taking in ascending byte
// order of their ids all patches that wait for nothing any more. A patch waits for the
// prerequisites it names that are on the runsheet and not to be removed; a patch to be removed
// that names none waits for the patches that name it. The only error is a circular dependency.
namespace sparc_sort {

// On a cycle the graph holds the layers resolved before it and the error is
// "Circular dependency found". Nothing is logged.
sort::Ordered Sort(const std::map<std::string, model::OutputNodeTemplate>& nodeTemplates);

}  // namespace sparc_sort
