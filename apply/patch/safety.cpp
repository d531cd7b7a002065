#include "apply/patch/safety.h"

#include <algorithm>
#include <cctype>

#include "apply/bsu/bsu.h"
#include "apply/patch/cleanup.h"
#include "apply/patch/opatch.h"
#include "core/console.h"
#include "core/exit.h"

namespace patch {

namespace {

bool hasBlankOrControl(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return std::isspace(byte) || std::iscntrl(byte);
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
  return "";
}

std::string UnsafeArchive(const std::string& file) {
  if (file.empty()) return "it is empty";
  if (file.front() == '-') return "it begins with \"-\"";
  return "";
}

std::string UnsafeServerName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return "it is not a server directory name";
  if (name.find('/') != std::string::npos) return "it contains \"/\"";
  return "";
}

namespace {

class Refusal {
 public:
  explicit Refusal(const std::string& prefix) : prefix_(prefix) {}

  [[noreturn]] void Refuse(const std::string& what, const std::string& value, const std::string& why) const {
    core::Print(prefix_ + "Refusing to change anything: " + what + " \"" + value + "\" is unsafe (" + why + ")\n");
    throw core::Exit{255};
  }
  void RefuseIfUnsafe(const std::string& what, const std::string& value, const std::string& why) const {
    if (!why.empty()) Refuse(what, value, why);
  }

 private:
  const std::string& prefix_;
};

}  // namespace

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
    if (bsu::UsesSmartUpdate(p.ProductID, version) && fmwHome.empty())
      refusal.Refuse("Fusion Middleware home for patch", details.ID.Value, "the home is empty");
    if (details.Ensure.Value != "absent")
      clearsServers |= IsTrue(details.ClearTmp.Value) || IsTrue(details.ClearCache.Value);
  }
  if (!clearsServers) return;
  for (const std::string& name : ServerNamesToClean(input))
    refusal.RefuseIfUnsafe("server name", name, UnsafeServerName(name));
}

}  // namespace patch
