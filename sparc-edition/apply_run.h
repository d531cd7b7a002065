#pragma once

#include <string>

#include "apply/model/model.h"

namespace sparc {

// Set once at start-up from the flags.
extern bool Verbose;         // -v: detail lines, runsheet dump, inventory and output echo
extern bool dryRun;          // -dry-run: the inventory is read, nothing is changed
extern std::string tempDir;  // -temp-directory: where the run's private directory is made

// The patch run: build the runsheet, order it, check that it is safe, then roll back the patches
// to be reapplied, roll back those to be removed, and apply the rest. Returns the runsheet;
// every failure ends the process.
model::OutputModel Apply(const model::Model& input);

}  // namespace sparc
