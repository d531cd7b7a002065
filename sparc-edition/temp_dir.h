#pragma once

#include <string>

namespace sparc {

// Makes a new directory of mode 0700 with a unique name under `parent` (the -temp-directory, often
// a shared /tmp) and returns its absolute path; a failure ends the run with status 255.
std::string MakePrivateTempDir(const std::string& parent);

// The path MakePrivateTempDir makes below `parent`, its unique part still the pattern of the same
// length, so that the paths below it can be checked before it exists; empty for an empty parent.
std::string PrivateTempDirPattern(const std::string& parent);

// Removes the directory and all in it; a failure is reported and the run goes on.
void RemovePrivateTempDir(const std::string& dir);

}  // namespace sparc
