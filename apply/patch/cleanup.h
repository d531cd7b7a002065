#pragma once

#include <string>

#include "apply/model/model.h"

// After every applied patch: remove the per-run temporary directory and, on request, empty the
// tmp and cache directories of the admin server and the managed servers of the platform model.
namespace patch {

void Cleanup(const model::Model& input, const std::string& id, const std::string& domainAserverHome,
             const std::string& domainMserverHome, const std::string& clearTmp,
             const std::string& clearCache);

// The servers whose directories a clean-up may empty: the admin server, below the admin server
// domain home, and the managed servers "zqj.wls.ManagedServer-1" and on, up to the first without
// a name, below the managed server domain home.
struct ServersToClean {
  std::string admin;  // empty when the platform model names no admin server
  std::vector<std::string> managed;
};

// Prints nothing.
ServersToClean ServerNamesToClean(const model::Model& input);

// What each switch empties: <domain home>/servers/<name>/tmp or .../cache.
enum class ServerSubdirectory { Tmp, Cache };
std::string ServerDirectory(const std::string& domainHome, const std::string& name,
                            ServerSubdirectory which);

}  // namespace patch
