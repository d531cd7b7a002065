#pragma once

#include <string>
#include <unordered_set>

#include "apply/model/model.h"

// Works out which patches must be put on, taken off or put on again, with the prerequisites that
// the patches to be put on name. An unsafe home (see patch::CheckBeforeInventory), or one product
// id with two homes, ends the run (status 255) before any inventory of that home is read.
namespace action {

struct Runsheet {
  model::OutputModel output;
  // Prerequisites that are already installed and stand on the runsheet only so that ordering
  // finds them; the apply pass does not put them on again.
  std::unordered_set<std::string> installedPrerequisites;
};

Runsheet BuildRunsheet(const model::InputNodeTemplate& fmwNodeTemplate, const model::Product& fmwDefinition,
                       const model::Model& input);

}  // namespace action
