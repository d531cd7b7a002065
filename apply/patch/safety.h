#pragma once

#include <string>
#include <unordered_map>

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

// A value that becomes a path (a home, a domain home, an archive): no control character, since a
// NUL would cut the path short in every system call, no U+FFFD, which the JSON reader puts for
// bytes that are not UTF-8 and so no file name holds, and within the system's length limit.
std::string UnsafePath(const std::string& path);

// A directory that the run joins names to (a home, a domain home, the temporary directory): an
// empty one would put them at the root, and the root is neither a home nor a domain.
std::string UnsafeBase(const std::string& directory);

// A path as the run builds it from the values and gives it to the system: below PATH_MAX bytes,
// and each part within the 255 bytes of a file name.
std::string UnsafeLength(const std::string& path);

// A patch archive is an unzip argument: a safe path, not empty, not an option, and without the
// wildcard characters that unzip would expand itself.
std::string UnsafeArchive(const std::string& file);

// A server name becomes one component of a directory to empty.
std::string UnsafeServerName(const std::string& name);

// Reading an inventory starts the patch tool below the product home, or below the Fusion
// Middleware home for Smart Update (chosen as the runner chooses it, by node template id and
// version): both homes are checked before, so that no tool ever starts on a path cut short, at
// the root, or too long. Ends the process with status 255 as CheckBeforeChanges does.
void CheckBeforeInventory(const std::string& home, const std::string& fmwHome,
                          const std::string& nodeTemplateID, const std::string& version,
                          const std::string& prefix);

// Product node templates that share an id share one runsheet entry, so they must name one home.
// Add ends the process with status 255 when an id comes with a second home.
class ProductHomes {
 public:
  explicit ProductHomes(std::string prefix) : prefix_(std::move(prefix)) {}
  void Add(const std::string& nodeTemplateID, const std::string& home);

 private:
  std::string prefix_;
  std::unordered_map<std::string, std::string> homes_;  // node template id -> home
};

// Checks everything from fc.json that the ordered patches turn into paths or tool arguments
// (with the domain homes that are set, and their server names, when a patch clears the servers'
// directories; the clean-up builds nothing on an empty domain home), and
// every path the run will build from them below the homes, the domain homes and tempDir (the
// directory the patches are unzipped in, or one of the same length), before the first change,
// so that a bad value stops the run with nothing half done: prints
// "<prefix>Refusing to change anything: ..." and ends the process with status 255.
void CheckBeforeChanges(const sort::PatchGraph& graph, const model::Model& input,
                        const std::string& tempDir, const std::string& fmwHome,
                        const std::string& version, const std::string& prefix);

}  // namespace patch
