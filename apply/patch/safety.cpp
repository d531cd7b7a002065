#include "apply/patch/safety.h"

#include <limits.h>

#include <algorithm>
#include <cctype>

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

bool hasBlankOrControl(const std::string& text) {
  return core::HoldsControlCharacter(text) || std::any_of(text.begin(), text.end(), [](char c) {
           return std::isspace(static_cast<unsigned char>(c));
         });
}

bool hasDotDotComponent(const std::string& path) {
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    if (path.substr(start, slash - start) == "..") return true;
    if (slash == std::string::npos) return false;
    start = slash + 1;
  }
}

}  // namespace

std::string UnsafePatchId(const std::string& id) {
  if (id.empty()) return "it is empty";
  if (id == "." || id == "..") return "it is a relative directory name";
  if (id.front() == '-') return "it begins with \"-\"";
  if (id.find('/') != std::string::npos) return "it contains \"/\"";
  if (id.find(',') != std::string::npos) return "it contains \",\"";
  if (hasBlankOrControl(id)) return "it contains white space or control characters";
  return "";
}

std::string UnsafeSubPath(const std::string& subPath) {
  if (subPath.empty()) return "";
  if (subPath.front() == '/') return "it is absolute";
  if (hasDotDotComponent(subPath)) return "it has a \"..\" part";
  if (hasBlankOrControl(subPath)) return "it contains white space or control characters";
  return UnsafePath(subPath);
}

std::string UnsafePath(const std::string& path) {
  if (core::HoldsControlCharacter(path)) return "it contains control characters";
  if (path.size() >= PATH_MAX)
    return "it is longer than the " + std::to_string(PATH_MAX - 1) + " bytes a path may have";
  return "";
}

std::string UnsafeArchive(const std::string& file) {
  if (file.empty()) return "it is empty";
  if (file.front() == '-') return "it begins with \"-\"";
  if (file.find_first_of("*?[") != std::string::npos)
    return "it contains a wildcard character that unzip would expand: \"*\", \"?\" or \"[\"";
  return UnsafePath(file);
}

std::string UnsafeServerName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return "it is not a server directory name";
  if (name.find('/') != std::string::npos) return "it contains \"/\"";
  if (core::HoldsControlCharacter(name)) return "it contains control characters";
  if (name.size() > maxNameBytes)
    return "it is longer than the " + std::to_string(maxNameBytes) + " bytes a directory name may have";
  return "";
}

namespace {

// A value as the refusal messages show it: quoted, control characters escaped.
std::string inQuotes(const std::string& value) { return "\"" + core::Escaped(value) + "\""; }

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

// The directories that a clean-up empties lie below the domain homes, one per server name.
void checkServerDirectories(const model::Model& input, const Refusal& refusal) {
  model::Domain domain = model::LoadDomainFromRawJSON(model::PropertiesOf(input, "zqj.wls.Domain-1")).record;
  refusal.RefuseIfUnsafe("admin server domain home", domain.DomainAserverHome.Value,
                         UnsafePath(domain.DomainAserverHome.Value));
  refusal.RefuseIfUnsafe("managed server domain home", domain.DomainMserverHome.Value,
                         UnsafePath(domain.DomainMserverHome.Value));
  for (const std::string& name : ServerNamesToClean(input))
    refusal.RefuseIfUnsafe("server name", name, UnsafeServerName(name));
}

}  // namespace

void CheckBeforeInventory(const std::string& home, const std::string& fmwHome, const std::string& prefix) {
  const Refusal refusal(prefix);
  refusal.RefuseIfUnsafe("home", home, UnsafePath(home));
  refusal.RefuseIfUnsafe("Fusion Middleware home", fmwHome, UnsafePath(fmwHome));
}

void ProductHomes::Add(const std::string& nodeTemplateID, const std::string& home) {
  auto [known, added] = homes_.try_emplace(nodeTemplateID, home);
  if (added || known->second == home) return;
  Refusal(prefix_).RefuseBecause("the product node templates with id " + inQuotes(nodeTemplateID) +
                                 " name two homes, " + inQuotes(known->second) + " and " + inQuotes(home));
}

void CheckBeforeChanges(const sort::PatchGraph& graph, const model::Model& input, const std::string& tempDir,
                        const std::string& fmwHome, const std::string& version, const std::string& prefix) {
  if (graph.empty()) return;
  const Refusal refusal(prefix);
  if (tempDir.empty()) refusal.Refuse("temporary directory", tempDir, "it is empty");
  bool clearsServers = false;
  for (const sort::PatchToApply& p : graph) {
    const model::Patch& details = p.Details;
    refusal.RefuseIfUnsafe("patch id", details.ID.Value, UnsafePatchId(details.ID.Value));
    refusal.RefuseIfUnsafe("subPath", details.SubPath.Value, UnsafeSubPath(details.SubPath.Value));
    if (details.Ensure.Value != "absent" || UnzipsBeforeRollback(details))
      refusal.RefuseIfUnsafe("patch file", details.File.Value, UnsafeArchive(details.File.Value));
    if (p.Home.empty()) refusal.Refuse("home of patch", details.ID.Value, "the home is empty");
    refusal.RefuseIfUnsafe("home", p.Home, UnsafePath(p.Home));
    if (bsu::UsesSmartUpdate(p.ProductID, version)) {
      if (fmwHome.empty()) refusal.Refuse("Fusion Middleware home for patch", details.ID.Value, "the home is empty");
      refusal.RefuseIfUnsafe("Fusion Middleware home", fmwHome, UnsafePath(fmwHome));
    }
    if (details.Ensure.Value != "absent")
      clearsServers |= IsTrue(details.ClearTmp.Value) || IsTrue(details.ClearCache.Value);
  }
  if (clearsServers) checkServerDirectories(input, refusal);
}

}  // namespace patch
