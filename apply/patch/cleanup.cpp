#include "apply/patch/cleanup.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "apply/patch/opatch.h"
#include "apply/patch/runner.h"
#include "apply/patch/safety.h"
#include "core/console.h"
#include "core/exit.h"
#include "core/files.h"

namespace patch {

namespace {

const std::string prefix = "Vorq (patch agent): ";
constexpr int maxManagedServers = 99;

[[noreturn]] void failCleaning(const std::string& error) {
  core::Print(error + "\n");
  throw core::Exit{1};
}

// True for an existing directory (links followed). A path that cannot be inspected for any
// reason but its absence is an error rather than silently skipped; so is a path holding a NUL,
// which every system call would cut short to some other directory.
bool fileExists(const std::string& path) {
  if (core::HoldsNul(path)) failCleaning(core::SystemErrorText("stat", core::Escaped(path), EINVAL));
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  if (errno == ENOENT || errno == ENOTDIR) return false;
  failCleaning(core::SystemErrorText("stat", path, errno));
}

// Removes everything inside `directory`, keeping the directory; returns the first error or "".
std::string removeFiles(const std::string& directory) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path());
  if (error) return "open " + directory + ": " + error.message();
  for (const fs::path& entry : entries) {
    fs::remove_all(entry, error);
    if (error) return "remove " + entry.string() + ": " + error.message();
  }
  return "";
}

void emptyDirectory(const std::string& directory) {
  if (!fileExists(directory)) return;
  Println({prefix + "Cleaning directory ", directory});
  std::string error = removeFiles(directory);
  if (!error.empty()) failCleaning(error);
}

// The rm must never be pointed at an empty or root path.
void removeTempDir() {
  if (!UnsafeBase(TempDir).empty()) {
    core::Print(prefix + "Refusing to remove the temporary directory \"" + TempDir + "\"\n");
    throw core::Exit{255};
  }
  runner->Run("rm", {"-rf", TempDir});
}

// Visits the managed servers "zqj.wls.ManagedServer-1" and on, up to the first without a name.
// The clean-up loads them loudly (a missing one prints an empty line); the safety check quietly.
template <class Visit>
void forEachManagedServer(const model::Model& input, bool quiet, Visit visit) {
  for (int number = 1; number <= maxManagedServers; ++number) {
    const std::string key = "zqj.wls.ManagedServer-" + std::to_string(number);
    std::string name = quiet ? model::LoadServerFromRawJSON(model::PropertiesOf(input, key)).record.Name.Value
                             : model::LoadServer(input, key).Name.Value;
    if (name.empty()) return;
    visit(name);
  }
}

const char* folderName(ServerSubdirectory which) {
  return which == ServerSubdirectory::Tmp ? "tmp" : "cache";
}

// Models outside the cloud-service variant give no domain homes, while their patches may still
// ask for clean-up: the servers' folders cannot be found then, so none is looked for.
void sayNoDomainHome(const std::string& servers, const std::string& folders) {
  core::Print(prefix + "Clean-up asked for, but the platform model gives no domain home for the " +
              servers + ", so " + folders + " not cleared\n");
}

void clearAdminServer(const std::string& name, const std::string& domainHome,
                      ServerSubdirectory which) {
  if (name.empty()) return;
  if (domainHome.empty())
    sayNoDomainHome("admin server", std::string("its ") + folderName(which) + " folder is");
  else
    emptyDirectory(ServerDirectory(domainHome, name, which));
}

void clearManagedServers(const model::Model& input, const std::string& domainHome,
                         ServerSubdirectory which) {
  bool said = false;
  forEachManagedServer(input, false, [&](const std::string& name) {
    if (!domainHome.empty()) {
      emptyDirectory(ServerDirectory(domainHome, name, which));
    } else if (!said) {
      sayNoDomainHome("managed servers",
                      std::string("their ") + folderName(which) + " folders are");
      said = true;
    }
  });
}

void clearServers(const model::Model& input, const std::string& adminName,
                  const std::string& domainAserverHome, const std::string& domainMserverHome,
                  ServerSubdirectory which) {
  clearAdminServer(adminName, domainAserverHome, which);
  clearManagedServers(input, domainMserverHome, which);
}

}  // namespace

ServersToClean ServerNamesToClean(const model::Model& input) {
  ServersToClean servers;
  servers.admin = model::LoadServerFromRawJSON(model::PropertiesOf(input, "zqj.wls.AdminServer-1"))
                      .record.Name.Value;
  forEachManagedServer(input, true,
                       [&](const std::string& name) { servers.managed.push_back(name); });
  return servers;
}

std::string ServerDirectory(const std::string& domainHome, const std::string& name,
                            ServerSubdirectory which) {
  return domainHome + "/servers/" + name + (which == ServerSubdirectory::Tmp ? "/tmp" : "/cache");
}

void Cleanup(const model::Model& input, const std::string&, const std::string& domainAserverHome,
             const std::string& domainMserverHome, const std::string& clearTmp,
             const std::string& clearCache) {
  removeTempDir();
  const std::string adminName = model::LoadServer(input, "zqj.wls.AdminServer-1").Name.Value;
  if (IsTrue(clearTmp)) {
    Println({prefix + "Clear Tmp value is ", clearTmp,
             ". Hence deleting the Admin Server, Managed Server Tmp folder"});
    clearServers(input, adminName, domainAserverHome, domainMserverHome, ServerSubdirectory::Tmp);
  } else {
    Println({prefix + "Clear Tmp value is false. Hence not deleting the Admin Server, Managed Server Tmp folder"});
  }
  if (IsTrue(clearCache)) {
    Println({prefix + "Clear Cache value is ", clearCache,
             ". Hence deleting the Admin Server, Managed Server Cache folder"});
    clearServers(input, adminName, domainAserverHome, domainMserverHome, ServerSubdirectory::Cache);
  } else {
    Println({prefix + "Clear Cache value is false. Hence not deleting the Admin Server, Managed Server Cache folder"});
  }
}

}  // namespace patch
