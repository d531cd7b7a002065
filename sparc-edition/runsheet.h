#pragma once

#include "apply/model/model.h"

namespace sparc {

// One pass over the product node templates: a patch is on the runsheet when its own product lists
// it and its state calls for it (to add, remove or reapply). Prerequisites are not collected.
// Messages go to the log with -v only. An `ensure` other than present, empty, absent or
// reapplied, an unsafe home (see patch::CheckBeforeInventory), or one product id with two homes
// ends the run (status 255) before anything is changed.
model::OutputModel BuildRunsheet(const model::InputNodeTemplate& fmwNodeTemplate,
                                 const model::Product& fmwDefinition, const model::Model& input);

}  // namespace sparc
