#pragma once

#include <string>

namespace sparc {

// Makes a new directory of mode 0700 with a unique name under `parent` (the -temp-directory, often
// a shared /tmp) and returns its absolute path; a failure ends the run with status 255.
std::string MakePrivateTempDir(const std::string& parent);

// Removes the directory and all in it; a failure is reported and the run goes on.
void RemovePrivateTempDir(const std::string& dir);

}  // namespace sparc
