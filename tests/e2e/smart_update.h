#pragma once

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace e2e {

// A Fusion Middleware 11 home whose Smart Update (<fmw>/utils/bsu/bsu.sh) is the fake one,
// keeping the applied patches of every product home in one inventory file.
class SmartUpdateHome {
 public:
  explicit SmartUpdateHome(const fs::path& fmwHome);
  const fs::path& path() const { return fmw_; }
  fs::path BsuDir() const { return fmw_ / "utils" / "bsu"; }
  // Applied patch ids of a product home, in the order applied.
  std::vector<std::string> Inventory(const fs::path& productHome) const;
  // Entries "<id>" or "<id> <bug number>", as -view shows them.
  void SetInventory(const fs::path& productHome, const std::vector<std::string>& entries) const;
  // Every bsu.sh call: working directory, then the arguments, tab-separated.
  std::vector<std::string> Calls() const;
  void FailOn(const std::string& operation) const;

 private:
  fs::path fmw_;
};

// A Smart Update patch archive: it unpacks <id>.jar, whose first line is the bug number.
void MakeSmartUpdateZip(const fs::path& archive, const std::string& id,
                        const std::string& bug = "");

}  // namespace e2e
