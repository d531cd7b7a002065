/*
 * Checks every value from the platform model before it becomes a path or a tool argument. Each
 * Unsafe* function returns the first reason a value fails, or an empty string, so checks can be
 * chained. The file-local Refusal turns a non-empty reason into a printed message and a thrown
 * core::Exit with status 255. CheckBeforeInventory and CheckBeforeChanges apply the checks to the
 * homes, each patch and the server directories the run will build, taking the same bsu or
 * patch-tool branch as the run. ProductHomes refuses one node template id that comes with two
 * homes.
 */
#include "apply/patch/safety.h"

#include <limits.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "apply/bsu/bsu.h"
#include "apply/patch/cleanup.h"
#include "apply/patch/opatch.h"
#include "core/console.h"
#include "core/exit.h"
#include "core/files.h"

namespace patch {

namespace {

// One component of a path, as most file systems allow it.
constexpr size_t maxNameBytes = 255;

// The JSON reader puts U+FFFD where fc.json holds bytes that are not UTF-8: no file, directory
// or patch has the name it makes.
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";
const std::string notUtf8 = "it contains U+FFFD, which stands for bytes that are not UTF-8";

bool holdsReplacementCharacter(const std::string& text) {
  return text.find(replacementCharacter) != std::string::npos;
}

// The cast to unsigned char keeps the high bytes of multi-byte UTF-8 from reaching isspace as
// negative values, which would be undefined behaviour.
bool hasBlankOrControl(const std::string& text) {
  return core::HoldsControlCharacter(text) || std::any_of(text.begin(), text.end(), [](char c) {
           return std::isspace(static_cast<unsigned char>(c));
         });
}

// Whether any part of the path between slashes passes `test`.
template <class Test>
bool anyPart(std::string_view path, Test test) {
  // Every part is tested, empty ones included: "/a//b" gives "", "a", "" and "b". For the last
  // part slash is npos, and substr clamps the oversized count to the end of the string.
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    if (test(path.substr(start, slash - start))) return true;
    if (slash == std::string_view::npos) return false;
    start = slash + 1;
  }
}

bool hasDotDotComponent(const std::string& path) {
  return anyPart(path, [](std::string_view part) { return part == ".."; });
}

// "/", "//", "/.", "/tmp/.." and the like.
bool namesRoot(const std::string& path) {
  // Normalisation resolves "." and ".." lexically, without touching the disk: "/./" becomes "/",
  // while "/.d" keeps its name. The emptiness test keeps an empty result from counting as the
  // root.
  const std::string normal = std::filesystem::path(path).lexically_normal().string();
  return !normal.empty() && normal.find_first_not_of('/') == std::string::npos;
}

std::string tooLong(const std::string& path) {
  // PATH_MAX counts the terminating NUL, so where PATH_MAX is 4096 a path may have at most 4095
  // bytes, and 4096 is refused.
  if (path.size() >= PATH_MAX)
    return "it is longer than the " + std::to_string(PATH_MAX - 1) + " bytes a path may have";
  return "";
}

}  // namespace

std::string UnsafePatchId(const std::string& id) {
  // The checks run in this order and the first failure is the reason given. An id of "." or ".."
  // would name the temporary directory itself or its parent.
  if (id.empty()) return "it is empty";
  if (id == "." || id == "..") return "it is a relative directory name";
  if (id.front() == '-') return "it begins with \"-\"";
  if (id.find('/') != std::string::npos) return "it contains \"/\"";
  if (id.find(',') != std::string::npos) return "it contains \",\"";
  if (hasBlankOrControl(id)) return "it contains white space or control characters";
  if (holdsReplacementCharacter(id)) return notUtf8;
  return "";
}

std::string UnsafeSubPath(const std::string& subPath) {
  // An empty sub-path means none and is accepted. The blank check already catches control
  // characters, so UnsafePath adds the U+FFFD and length rules.
  if (subPath.empty()) return "";
  if (subPath.front() == '/') return "it is absolute";
  if (hasDotDotComponent(subPath)) return "it has a \"..\" part";
  if (hasBlankOrControl(subPath)) return "it contains white space or control characters";
  return UnsafePath(subPath);
}

std::string UnsafePath(const std::string& path) {
  if (core::HoldsControlCharacter(path)) return "it contains control characters";
  if (holdsReplacementCharacter(path)) return notUtf8;
  return tooLong(path);
}

std::string UnsafeBase(const std::string& directory) {
  if (directory.empty()) return "it is empty";
  if (namesRoot(directory)) return "it names the root directory";
  return "";
}

// The whole length is checked first, then each part. "/x/" plus 256 bytes plus "/y" is short
// overall but has a 256-byte part, so it is refused.
std::string UnsafeLength(const std::string& path) {
  std::string whole = tooLong(path);
  if (!whole.empty()) return whole;
  if (anyPart(path, [](std::string_view part) { return part.size() > maxNameBytes; }))
    return "it has a part longer than the " + std::to_string(maxNameBytes) +
           " bytes a file name may have";
  return "";
}

std::string UnsafeArchive(const std::string& file) {
  if (file.empty()) return "it is empty";
  if (file.front() == '-') return "it begins with \"-\"";
  // These three characters are refused even where the rest of the path is fine; spaces stay
  // allowed.
  if (file.find_first_of("*?[") != std::string::npos)
    return "it contains a wildcard character that unzip would expand: \"*\", \"?\" or \"[\"";
  if (std::string why = UnsafePath(file); !why.empty()) return why;
  return UnsafeLength(file);
}

std::string UnsafeServerName(const std::string& name) {
  // Unlike a patch id, a server name may hold spaces. It becomes a single directory component, so
  // its limit is one name's 255 bytes, not PATH_MAX.
  if (name.empty() || name == "." || name == "..") return "it is not a server directory name";
  if (name.find('/') != std::string::npos) return "it contains \"/\"";
  if (core::HoldsControlCharacter(name)) return "it contains control characters";
  if (holdsReplacementCharacter(name)) return notUtf8;
  if (name.size() > maxNameBytes)
    return "it is longer than the " + std::to_string(maxNameBytes) + " bytes a directory name may have";
  return "";
}

namespace {

// A value as the refusal messages show it: quoted, control characters escaped.
std::string inQuotes(const std::string& value) { return "\"" + core::Escaped(value) + "\""; }

// Holds a reference to the caller's prefix string, so a Refusal must not outlive that string; each
// one here is a local or a temporary within the call.
class Refusal {
 public:
  explicit Refusal(const std::string& prefix) : prefix_(prefix) {}

  [[noreturn]] void Refuse(const std::string& what, const std::string& value, const std::string& why) const {
    RefuseBecause(what + " " + inQuotes(value) + " is unsafe (" + why + ")");
  }
  void RefuseIfUnsafe(const std::string& what, const std::string& value, const std::string& why) const {
    if (!why.empty()) Refuse(what, value, why);
  }
  [[noreturn]] void RefuseBecause(const std::string& reason) const {
    core::Print(prefix_ + "Refusing to change anything: " + reason + "\n");
    throw core::Exit{255};
  }

 private:
  const std::string& prefix_;
};

void checkLength(const Refusal& refusal, const std::string& what, const std::string& path) {
  refusal.RefuseIfUnsafe(what, path, UnsafeLength(path));
}

// A home that tool paths are built on.
void checkHome(const Refusal& refusal, const std::string& what, const std::string& home) {
  // Path rules run before base rules. A home holding a NUL is reported for its control character,
  // while an empty home passes UnsafePath and is then refused as empty.
  refusal.RefuseIfUnsafe(what, home, UnsafePath(home));
  refusal.RefuseIfUnsafe(what, home, UnsafeBase(home));
}

// A domain home matters only where the directory of a server is built on it; the clean-up builds
// none on an empty one.
void checkServersBelow(const Refusal& refusal, const std::string& what,
                       const std::string& domainHome, const std::vector<std::string>& names,
                       const std::vector<ServerSubdirectory>& cleared) {
  // Server names are checked before the domain home, so a name ".." is reported even below a valid
  // home such as "/m".
  if (names.empty() || domainHome.empty()) return;
  for (const std::string& name : names)
    refusal.RefuseIfUnsafe("server name", name, UnsafeServerName(name));
  refusal.RefuseIfUnsafe(what, domainHome, UnsafeBase(domainHome));
  // Each pairing of server and cleared subdirectory is length-checked. With a domain home of
  // PATH_MAX-1-24 bytes, "/servers/AdminServer/tmp" adds exactly 24 bytes and fits, while the
  // cache directory adds 26 and is refused.
  for (const std::string& name : names)
    for (ServerSubdirectory which : cleared)
      checkLength(refusal, "server directory", ServerDirectory(domainHome, name, which));
}

// The directories that a clean-up empties lie below the domain homes, one per server name and
// switch that is on.
void checkServerDirectories(const model::Model& input,
                            const std::vector<ServerSubdirectory>& cleared,
                            const Refusal& refusal) {
  // When this node template's properties are null or lack the keys, the homes come back empty, and
  // nothing below them is checked.
  model::Domain domain =
      model::LoadDomainFromRawJSON(model::PropertiesOf(input, "zqj.wls.Domain-1")).record;
  const std::string& adminHome = domain.DomainAserverHome.Value;
  const std::string& managedHome = domain.DomainMserverHome.Value;
  // Both homes are checked as paths whenever a subdirectory is cleared, even if no server name is
  // built on them.
  refusal.RefuseIfUnsafe("admin server domain home", adminHome, UnsafePath(adminHome));
  refusal.RefuseIfUnsafe("managed server domain home", managedHome, UnsafePath(managedHome));
  const ServersToClean servers = ServerNamesToClean(input);
  std::vector<std::string> admin;
  if (!servers.admin.empty()) admin.push_back(servers.admin);
  checkServersBelow(refusal, "admin server domain home", adminHome, admin, cleared);
  checkServersBelow(refusal, "managed server domain home", managedHome, servers.managed, cleared);
}

bool applies(const model::Patch& patch) { return patch.Ensure.Value != "absent"; }

// Everything of one patch that becomes a path or a tool argument, and the paths built from it.
void checkPatch(const Refusal& refusal, const sort::PatchToApply& p, const std::string& tempDir,
                const std::string& fmwHome, const std::string& version) {
  const model::Patch& details = p.Details;
  refusal.RefuseIfUnsafe("patch id", details.ID.Value, UnsafePatchId(details.ID.Value));
  refusal.RefuseIfUnsafe("subPath", details.SubPath.Value, UnsafeSubPath(details.SubPath.Value));
  // A patch being removed needs its archive only when it must be unzipped first, so only then is
  // the file checked.
  if (applies(details) || UnzipsBeforeRollback(details))
    refusal.RefuseIfUnsafe("patch file", details.File.Value, UnsafeArchive(details.File.Value));
  if (p.Home.empty()) refusal.Refuse("home of patch", details.ID.Value, "the home is empty");
  checkHome(refusal, "home", p.Home);
  if (bsu::UsesSmartUpdate(p.ProductID, version)) {
    if (fmwHome.empty())
      refusal.Refuse("Fusion Middleware home for patch", details.ID.Value, "the home is empty");
    checkHome(refusal, "Fusion Middleware home", fmwHome);
    // Applying builds on the bsu download directory, removing only on the bsu directory itself.
    // With an fmwHome of PATH_MAX-1-10 bytes, "/utils/bsu" fits exactly but "/utils/bsu/cache_dir"
    // does not.
    checkLength(refusal, "Smart Update path",
                applies(details) ? bsu::DownloadDirectory(fmwHome) : bsu::Directory(fmwHome));
  } else {
    checkLength(refusal, "OPatch path", OpatchPath(p.Home));
  }
  // Whichever tool applies the patch: the SPARC edition removes <tempDir>/<id> after each.
  for (const std::string& path : PathsBelowTempDir(tempDir, details))
    checkLength(refusal, "path of the unzipped patch", path);
}

// The clean-up after each applied patch empties what its switches name.
std::vector<ServerSubdirectory> clearedAfterApplying(const sort::PatchGraph& graph) {
  // Switches of patches being removed are ignored. A single applied patch with a switch on is
  // enough to check that subdirectory for every server.
  bool tmp = false, cache = false;
  for (const sort::PatchToApply& p : graph) {
    if (!applies(p.Details)) continue;
    tmp |= IsTrue(p.Details.ClearTmp.Value);
    cache |= IsTrue(p.Details.ClearCache.Value);
  }
  std::vector<ServerSubdirectory> cleared;
  if (tmp) cleared.push_back(ServerSubdirectory::Tmp);
  if (cache) cleared.push_back(ServerSubdirectory::Cache);
  return cleared;
}

}  // namespace

void CheckBeforeInventory(const std::string& home, const std::string& fmwHome,
                          const std::string& nodeTemplateID, const std::string& version,
                          const std::string& prefix) {
  const Refusal refusal(prefix);
  // The home is always checked. fmwHome is checked as a base only when bsu reads the inventory;
  // otherwise it is checked only as a path, so an empty fmwHome is accepted there.
  checkHome(refusal, "home", home);
  if (bsu::UsesSmartUpdate(nodeTemplateID, version)) {
    checkHome(refusal, "Fusion Middleware home", fmwHome);
    checkLength(refusal, "Smart Update path", bsu::Directory(fmwHome));
  } else {
    refusal.RefuseIfUnsafe("Fusion Middleware home", fmwHome, UnsafePath(fmwHome));
    checkLength(refusal, "OPatch path", OpatchPath(home));
  }
}

void ProductHomes::Add(const std::string& nodeTemplateID, const std::string& home) {
  // try_emplace inserts only a new id. A repeated id with the same home passes; a different home
  // is refused, with the first home named before the new one.
  auto [known, added] = homes_.try_emplace(nodeTemplateID, home);
  if (added || known->second == home) return;
  Refusal(prefix_).RefuseBecause("the product node templates with id " + inQuotes(nodeTemplateID) +
                                 " name two homes, " + inQuotes(known->second) + " and " + inQuotes(home));
}

void CheckBeforeChanges(const sort::PatchGraph& graph, const model::Model& input, const std::string& tempDir,
                        const std::string& fmwHome, const std::string& version, const std::string& prefix) {
  if (graph.empty()) return;
  const Refusal refusal(prefix);
  // tempDir itself is checked only for emptiness; its length is covered by the checks on the unzip
  // paths built on it.
  if (tempDir.empty()) refusal.Refuse("temporary directory", tempDir, "it is empty");
  for (const sort::PatchToApply& p : graph) checkPatch(refusal, p, tempDir, fmwHome, version);
  const std::vector<ServerSubdirectory> cleared = clearedAfterApplying(graph);
  // Domain homes and server names are read only when some applied patch clears a subdirectory.
  if (!cleared.empty()) checkServerDirectories(input, cleared, refusal);
}

}  // namespace patch
