#pragma once

#include <string>

#include "apply/model/model.h"

// After every applied patch: remove the per-run temporary directory and, on request, empty the
// tmp and cache directories of the admin server and the managed servers of the platform model.
namespace patch {

void Cleanup(const model::Model& input, const std::string& id, const std::string& domainAserverHome,
             const std::string& domainMserverHome, const std::string& clearTmp,
             const std::string& clearCache);

// The names of the servers whose directories a clean-up may empty: the admin server and the
// managed servers "zqj.wls.ManagedServer-1" and on, up to the first without a name. Prints nothing.
std::vector<std::string> ServerNamesToClean(const model::Model& input);

}  // namespace patch
