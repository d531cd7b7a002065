/*
 * Builds a fake Smart Update home for the tests: the constructor puts the fake bsu.sh under
 * <fmw>/utils/bsu, and the other methods read and write the plain files that script keeps there.
 * One tab-separated inventory file holds the applied patches of every product home. Call log and
 * failure switch are separate files in that same directory.
 */
#include "tests/e2e/smart_update.h"

#include <sstream>

namespace e2e {

SmartUpdateHome::SmartUpdateHome(const fs::path& fmwHome) {
  fs::create_directories(fmwHome / "utils" / "bsu" / "cache_dir");
  // canonical needs the path to exist, so it runs only after the directories are created. It also
  // makes path() and BsuDir() match the resolved paths the program passes to bsu.sh.
  fmw_ = fs::canonical(fmwHome);
  fs::copy_file(FakesDir() / "bsu.sh", BsuDir() / "bsu.sh", fs::copy_options::overwrite_existing);
}

std::vector<std::string> SmartUpdateHome::Inventory(const fs::path& productHome) const {
  std::vector<std::string> ids;
  fs::path file = BsuDir() / "inventory";
  if (!fs::exists(file)) return ids;
  for (const std::string& line : Lines(ReadText(file))) {
    std::stringstream fields(line);
    std::string home, id;
    std::getline(fields, home, '\t');
    std::getline(fields, id, '\t');
    // Homes are compared as exact strings, so productHome must be spelled as the inventory spells
    // it.
    if (home == productHome.string()) ids.push_back(id);
  }
  return ids;
}

void SmartUpdateHome::SetInventory(const fs::path& productHome,
                                   const std::vector<std::string>& entries) const {
  std::string text;
  for (const std::string& entry : entries) {
    std::string fields = entry;
    // Only the first blank becomes a tab. For example, "2LZX 9322540" is stored as home, "2LZX",
    // "9322540".
    if (size_t blank = fields.find(' '); blank != std::string::npos) fields[blank] = '\t';
    text += productHome.string() + "\t" + fields + "\n";
  }
  // The whole file is rewritten, so entries of any other product home are dropped.
  WriteText(BsuDir() / "inventory", text);
}

std::vector<std::string> SmartUpdateHome::Calls() const {
  fs::path file = BsuDir() / "calls";
  return fs::exists(file) ? Lines(ReadText(file)) : std::vector<std::string>{};
}

void SmartUpdateHome::FailOn(const std::string& operation) const {
  WriteText(BsuDir() / "fail-on", operation);
}

void MakeSmartUpdateZip(const fs::path& archive, const std::string& id, const std::string& bug) {
  MakeZip(archive, {{id + ".jar", bug + "\n"}, {"patch-catalog_" + id + ".xml", "<catalog/>"}});
}

}  // namespace e2e
