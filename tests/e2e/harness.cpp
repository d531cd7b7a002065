/*
 * Builds the helpers the end-to-end tests share: paths of the built programs and fake tools,
 * self-removing scratch directories, Oracle homes whose OPatch is a copied fake script, JSON
 * pieces of patch records, zip archives, and runs of a program with captured output. Files are the
 * only shared state. OracleHome reads and writes inventory, calls, fail-on and style beside the
 * fake opatch, which the tests then inspect. RunProgram puts FakesDir first on PATH, so the fake
 * tools are found before any installed ones.
 */
#include "tests/e2e/harness.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/process.h"

namespace e2e {

fs::path Program(const std::string& name) { return fs::path(VORQ_BINARY_DIR) / "bin" / name; }

fs::path FakesDir() { return fs::path(VORQ_SOURCE_DIR) / "tests" / "fakes"; }

// mkdtemp replaces the trailing XXXXXX in place, which is why it gets the string's writable
// buffer. For example, label "cli" gives a directory named vorq-cli- plus six characters under the
// system temporary directory.
TempDir::TempDir(const std::string& label) {
  std::string pattern = (fs::temp_directory_path() / ("vorq-" + label + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// The error_code overload keeps the destructor from throwing when removal fails; the failure is
// dropped.
TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// Creates OPatch and copies the fake opatch into it, replacing any copy left at the same path.
OracleHome::OracleHome(const fs::path& home) : home_(home) {
  fs::create_directories(home_ / "OPatch");
  fs::copy_file(FakesDir() / "opatch", home_ / "OPatch" / "opatch", fs::copy_options::overwrite_existing);
  // fs::canonical needs an existing path, so it runs after the directories exist. It makes path()
  // absolute and resolves symlinks.
  home_ = fs::canonical(home_);
}

// A missing inventory file reads as an empty inventory rather than an error.
std::vector<std::string> OracleHome::Inventory() const {
  fs::path file = home_ / "OPatch" / "inventory";
  return fs::exists(file) ? Lines(ReadText(file)) : std::vector<std::string>{};
}

// Writes one id per line, each ending in a newline. An empty list writes an empty file, which
// Inventory reads back as no ids.
void OracleHome::SetInventory(const std::vector<std::string>& ids) const {
  std::string text;
  for (const std::string& id : ids) text += id + "\n";
  WriteText(home_ / "OPatch" / "inventory", text);
}

std::vector<std::string> OracleHome::Calls() const {
  fs::path file = home_ / "OPatch" / "calls";
  return fs::exists(file) ? Lines(ReadText(file)) : std::vector<std::string>{};
}

// Removing an absent calls file is not an error; fs::remove just returns false.
void OracleHome::ClearCalls() const { fs::remove(home_ / "OPatch" / "calls"); }

// Writes the operation name into fail-on beside the fake opatch, replacing any earlier value.
void OracleHome::FailOn(const std::string& operation) const { WriteText(home_ / "OPatch" / "fail-on", operation); }

void OracleHome::SetStyle(const std::string& style) const { WriteText(home_ / "OPatch" / "style", style); }

// Binary mode keeps bytes unchanged. A missing file yields an empty string, since the failed
// stream is not checked.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Creates missing parent directories and truncates an existing file; a failed open is not
// reported.
void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Splits on '\n' only, so "A\nB\n" gives {"A","B"} with no empty last line, and a '\r' stays part
// of its line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The value is inserted without escaping, so it must hold no quote or backslash for the result to
// stay valid JSON.
std::string vobj(const std::string& value) { return "{\"_value\":\"" + value + "\"}"; }

std::string PatchJson::fiveKeyText() const {
  return "{\"vorqId\":" + vobj(id) + ",\"file\":" + vobj(file) + ",\"description\":" + vobj(description) +
         ",\"prereqPatchIds\":" + vobj(prereqs) + ",\"ensure\":" + vobj(ensure) + "}";
}

// Strips the closing brace of the five-key record and appends five more keys, giving a ten-key
// record whose first five keys match fiveKeyText.
std::string PatchJson::text() const {
  std::string five = fiveKeyText();
  five.pop_back();
  return five + ",\"clearTmp\":" + vobj(clearTmp) + ",\"clearCache\":" + vobj(clearCache) +
         ",\"subPath\":" + vobj(subPath) + ",\"isSpb\":" + vobj(isSpb) + ",\"updateOpatch\":" + vobj(updateOpatch) +
         "}";
}

// Commas go only between records; an empty list gives "[]".
std::string patchList(const std::vector<PatchJson>& patches, bool fiveKeys) {
  std::string text;
  for (const PatchJson& p : patches) text += (text.empty() ? "" : ",") + (fiveKeys ? p.fiveKeyText() : p.text());
  return "[" + text + "]";
}

// Files are written into a staging directory that is removed on return. zip runs there, so entries
// keep their relative names. A relative `archive` path would also be resolved against the staging
// directory.
void MakeZip(const fs::path& archive, const std::map<std::string, std::string>& files) {
  TempDir staging("zip");
  std::vector<std::string> args = {"-q", "-r", archive.string()};
  for (const auto& [name, content] : files) {
    WriteText(staging.path() / name, content);
    args.push_back(name);
  }
  core::process::Command zip{"zip", args};
  zip.workingDir = staging.path().string();
  core::process::Result result = core::process::RunCaptured(zip);
  if (!result.ok) throw std::runtime_error("zip failed: " + result.err);
}

// `scratch` is declared first, so work, archives, tmp and home are built from its path; home's
// constructor already creates fmw/OPatch.
PatchRunDirs::PatchRunDirs(const std::string& label) : scratch(label) {
  for (const fs::path& dir : {work, archives, tmp}) fs::create_directories(dir);
}

// For id "A" this writes archives/A.zip holding the single entry A/etc/config/inventory.xml with
// content <patch id="A"/>.
std::string PatchRunDirs::PatchArchive(const std::string& id) const {
  const fs::path zip = archives / (id + ".zip");
  MakeZip(zip, {{id + "/etc/config/inventory.xml", "<patch id=\"" + id + "\"/>"}});
  return zip.string();
}

Outcome RunProgram(const fs::path& program, const std::vector<std::string>& args, const fs::path& workdir,
               const std::vector<std::string>& extraEnv) {
  const char* path = std::getenv("PATH");
  core::process::Command command{program.string(), args};
  // Uses the caller's PATH after the fakes, or /usr/bin:/bin when PATH is unset; the caller's
  // extraEnv entries follow this PATH entry.
  command.extraEnv = {"PATH=" + FakesDir().string() + ":" + (path ? path : "/usr/bin:/bin")};
  command.extraEnv.insert(command.extraEnv.end(), extraEnv.begin(), extraEnv.end());
  command.workingDir = workdir.string();
  core::process::Result result = core::process::RunCaptured(command);
  return {result.exitStatus, result.out, result.err};
}

}  // namespace e2e
