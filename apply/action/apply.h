#pragma once

#include "apply/model/model.h"

namespace action {

// The patch run: build the runsheet, order it, check it is safe, then roll back the patches to be
// reapplied, roll back those to be removed, and apply the rest. Returns the runsheet carried out;
// every failure ends the process.
model::OutputModel Apply(const model::Model& input);

}  // namespace action
