#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Helpers for end-to-end tests: temporary working directories and Oracle homes with the fake
// tools, patch archives, and runs of the built programs.
namespace e2e {

namespace fs = std::filesystem;

// The built program `name` (vorq-patch-agent, apply) and the folder of the fake tools.
fs::path Program(const std::string& name);
fs::path FakesDir();

// A fresh directory under the system temporary directory, removed with the object.
class TempDir {
 public:
  explicit TempDir(const std::string& label);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// An Oracle home whose OPatch is the fake one, keeping its inventory in a file.
class OracleHome {
 public:
  explicit OracleHome(const fs::path& home);
  const fs::path& path() const { return home_; }
  std::vector<std::string> Inventory() const;
  void SetInventory(const std::vector<std::string>& ids) const;
  // Every OPatch call: working directory, ORACLE_HOME=..., then the arguments, tab-separated.
  std::vector<std::string> Calls() const;
  void ClearCalls() const;
  void FailOn(const std::string& operation) const;
  void SetStyle(const std::string& style) const;

 private:
  fs::path home_;
};

// Pieces of platform-model JSON: a value object, one patch record, a patch list. The SPARC
// edition writes its patches with the first five keys only.
std::string vobj(const std::string& value);

struct PatchJson {
  std::string id, ensure, prereqs, file, clearTmp, clearCache, subPath, isSpb, updateOpatch;
  std::string description = "";
  std::string text() const;
  std::string fiveKeyText() const;
};

std::string patchList(const std::vector<PatchJson>& patches, bool fiveKeys = false);

// Writes a zip archive at `archive` holding `files` (relative path -> content).
void MakeZip(const fs::path& archive, const std::map<std::string, std::string>& files);

// The directories of a patch run under one scratch directory: the working directory, a folder of
// patch archives, a temporary directory and an Oracle home with the fake tools.
class PatchRunDirs {
 public:
  explicit PatchRunDirs(const std::string& label);
  // Zips patch `id` into the archives folder the way the patch tools unpack it; returns its path.
  std::string PatchArchive(const std::string& id) const;

  TempDir scratch;
  fs::path work = scratch.path() / "work";
  fs::path archives = scratch.path() / "archives";
  fs::path tmp = scratch.path() / "tmp";
  OracleHome home{scratch.path() / "fmw"};
};

std::string ReadText(const fs::path& file);
void WriteText(const fs::path& file, const std::string& text);
std::vector<std::string> Lines(const std::string& text);

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program in `workdir` with the fake tools (whoami) first on PATH.
Outcome RunProgram(const fs::path& program, const std::vector<std::string>& args, const fs::path& workdir,
               const std::vector<std::string>& extraEnv = {});

}  // namespace e2e
