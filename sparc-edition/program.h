#pragma once

namespace sparc {

// The program apply: start-up, flags, log, root refusal, the patch run and the output model.
// Returns the exit status.
int Main(int argc, char** argv);

}  // namespace sparc
