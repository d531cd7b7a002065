#pragma once

#include <string>

#include "apply/model/model.h"
#include "apply/sort/sort.h"

// Values from the platform model become file names and tool arguments. These checks say why a
// value would make a path or a tool call escape its place ("" when the value is safe).
namespace patch {

// A patch id names a directory below the temporary directory and an OPatch or Smart Update
// argument: one plain word, not an option.
std::string UnsafePatchId(const std::string& id);

// A sub-path is joined below the temporary directory: relative, without "..".
std::string UnsafeSubPath(const std::string& subPath);

// A patch archive is an unzip argument: not empty, not an option.
std::string UnsafeArchive(const std::string& file);

// A server name becomes one component of a directory to empty.
std::string UnsafeServerName(const std::string& name);

// Checks everything from fc.json that the ordered patches turn into paths or tool arguments,
// before the first change, so that a bad value stops the run with nothing half done: prints
// "<prefix>Refusing to change anything: ..." and ends the process with status 255.
void CheckBeforeChanges(const sort::PatchGraph& graph, const model::Model& input,
                        const std::string& tempDir, const std::string& fmwHome,
                        const std::string& version, const std::string& prefix);

}  // namespace patch
