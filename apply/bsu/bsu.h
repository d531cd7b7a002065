#pragma once

#include <string>
#include <vector>

// Drives Smart Update, the patch tool of WebLogic 11 homes, kept at <fmw_home>/utils/bsu/bsu.sh.
// Shared by both programs; every command goes through `runner`, which each program points at its
// real runner at start-up (tests point it at a recorder).
namespace bsu {

class Runner {
 public:
  virtual ~Runner() = default;
  // Output streamed to the console; a failure ends the process.
  virtual void Run(const std::string& command, const std::vector<std::string>& args) = 0;
  // Standard output captured and returned; a failure ends the process.
  virtual std::string RunNoStream(const std::string& command,
                                  const std::vector<std::string>& args) = 0;
};

// Forwards unchanged to process execution (package exec), whose message style each program sets.
class RealRunner : public Runner {
 public:
  void Run(const std::string& command, const std::vector<std::string>& args) override;
  std::string RunNoStream(const std::string& command,
                          const std::vector<std::string>& args) override;
};

extern Runner* runner;

// The dispatch rule of both programs: Smart Update patches the WebLogic product of a Fusion
// Middleware 11 home; OPatch does everything else.
bool UsesSmartUpdate(const std::string& nodeTemplateID, const std::string& version);

// <fmw_home>/utils/bsu, where every Smart Update command starts, and its download directory
// <fmw_home>/utils/bsu/cache_dir.
std::string Directory(const std::string& fmw_home);
std::string DownloadDirectory(const std::string& fmw_home);

// Unpacks the archive `file` into <fmw_home>/utils/bsu/cache_dir, overwriting earlier files.
void Unzip(const std::string& id, const std::string& file, const std::string& fmw_home);
// Installs patch `id` into the product home `home` from the download directory.
void Run(const std::string& id, const std::string& home, const std::string& fmw_home);
// Removes patch `id` from `home`.
void Rollback(const std::string& id, const std::string& home, const std::string& fmw_home);
// The ids of the patches applied to `home`, in the order listed, not de-duplicated.
std::vector<std::string> Introspect(const std::string& home, const std::string& fmw_home);

// Reads the ids from the text of `bsu.sh -view`: each line that begins with "Patch ID" names one
// patch, the first word after "Patch ID:" ("Patch ID:   2LZX (9322540)" is patch 2LZX).
std::vector<std::string> ParseView(const std::string& viewText);

}  // namespace bsu
