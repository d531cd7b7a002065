/*
 * Builds OPatch command lines and runs them through the shared runner: unzipping an archive into
 * TempDir, applying or rolling back either a single patch or a support patch bundle, and listing
 * the inventory. TempDir is shared state: Unzip places an archive in TempDir/<dir> as PatchDir
 * names it, and Run, and Rollback of a bundle, then work from that directory, so the unzip must
 * come first. Verbose decides whether captured tool output goes to the log. ParseInventory turns
 * the lsinventory text into ids, which Introspect and Exists build on.
 */
#include "apply/patch/opatch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "apply/patch/runner.h"
#include "core/console.h"
#include "core/exit.h"
#include "core/files.h"
#include "core/log.h"

namespace patch {

// Its default is "/tmp"; the test fixture also resets it to that.
std::string TempDir = "/tmp";
bool Verbose = true;

namespace {

const std::string prefix = "Vorq (patch agent): ";

// The paths inside an unzipped support patch bundle.
std::string binaryPatchesDir(const std::string& tempDir, const std::string& dir) {
  // For example, TempDir "/t" and dir "123" give "/t/123/binary_patches", and the list file below
  // is "/t/123/binary_patches/linux64_patchlist.txt".
  return UnzippedPatchDir(tempDir, dir) + "/binary_patches";
}

std::string patchListFile(const std::string& tempDir, const std::string& dir) {
  return binaryPatchesDir(tempDir, dir) + "/linux64_patchlist.txt";
}

std::string genericOpatchDir(const std::string& tempDir, const std::string& dir) {
  return UnzippedPatchDir(tempDir, dir) + "/tools/opatch/generic";
}

std::string opatchInstaller(const std::string& tempDir, const std::string& dir) {
  return genericOpatchDir(tempDir, dir) + "/opatch_generic.jar";
}

// The environment entry every OPatch command runs with.
std::vector<std::string> oracleHome(const std::string& home) { return {"ORACLE_HOME=" + home}; }

void logVerbose(const std::string& message) {
  if (Verbose) core::log::Print(message);
}

// Strips the six ASCII blanks from both ends; text of blanks only, or empty text, gives "".
std::string trim(std::string_view text) {
  const char* blanks = " \t\r\n\v\f";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return "";
  size_t last = text.find_last_not_of(blanks);
  return std::string(text.substr(first, last - first + 1));
}

// The unzip may have to create the temporary directory again after a clean-up removed it. It must
// stay ours alone: made private when absent, refused when it is a link or someone else's.
void ensurePrivateTempDir() {
  struct stat info {};
  // lstat does not follow a link, so a link at TempDir is seen as a link and not as its target.
  if (::lstat(TempDir.c_str(), &info) != 0) {
    // Only an absent path is created, and then readable by the owner alone; any other lstat error
    // or a failed mkdir ends the run with status 255.
    if (errno == ENOENT && ::mkdir(TempDir.c_str(), 0700) == 0) return;
    core::Print(prefix + "Cannot prepare the temporary directory: " +
                core::SystemErrorText("mkdir", TempDir, errno) + "\n");
    throw core::Exit{255};
  }
  std::string problem;
  if (S_ISLNK(info.st_mode)) problem = "it is a symbolic link";
  else if (!S_ISDIR(info.st_mode)) problem = "it is not a directory";
  else if (info.st_uid != ::geteuid()) problem = "it belongs to another user";
  if (problem.empty()) return;
  core::Print(prefix + "Refusing the temporary directory " + TempDir + ": " + problem + "\n");
  throw core::Exit{255};
}

void upgradeOpatch(const std::string& home, const std::string& dir) {
  const std::string generic = genericOpatchDir(TempDir, dir);
  Println({"\n\n" + prefix + "*************** START OF UPGRADING OPATCH ***************"});
  Println({prefix + "Unzipping and updating opatch"});
  // With -j the archives unpack without their folder paths, straight into the generic folder.
  runner->Run("unzip", {"-qj", generic + "/*.zip", "-d", generic});
  std::string output = runner->RunNoStreamButIgnoreErrors(
      "java", {"-jar", opatchInstaller(TempDir, dir), "-silent", "oracle_home=" + home});
  logVerbose(prefix + "Output from updating opatch is " + output);
  Println({prefix + "*************** END OF UPGRADING OPATCH ***************"});
}

}  // namespace

// Items are joined by one blank, so an item that already ends in a blank yields two: {"a ", "b"}
// prints "a  b".
void Println(std::initializer_list<std::string_view> items) {
  std::string line;
  bool first = true;
  for (std::string_view item : items) {
    if (!first) line += ' ';
    line += item;
    first = false;
  }
  core::Print(line + "\n");
}

// The length check comes first: "TRUE" and "True" are true, while " true", "yes" and "" are not.
bool IsTrue(const std::string& text) {
  if (text.size() != 4) return false;
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "true";
}

// Only the exact lower-case "true" counts here, unlike IsTrue.
bool UnzipsBeforeRollback(const model::Patch& patch) { return patch.IsSpb.Value == "true"; }

// For example, id "123" with subPath "" gives "123", while subPath "x" gives "x".
std::string PatchDir(const std::string& id, const std::string& subPath) {
  return subPath.empty() ? id : subPath;
}

std::string OpatchPath(const std::string& home) { return home + "/OPatch/opatch"; }

std::string UnzippedPatchDir(const std::string& tempDir, const std::string& dir) {
  return tempDir + "/" + dir;
}

std::vector<std::string> PathsBelowTempDir(const std::string& tempDir, const model::Patch& patch) {
  const std::string dir = PatchDir(patch.ID.Value, patch.SubPath.Value);
  const bool bundle = IsTrue(patch.IsSpb.Value);
  // A single patch is rolled back by its id alone, a bundle from its binary patches.
  if (patch.Ensure.Value == "absent")
    return bundle ? std::vector<std::string>{binaryPatchesDir(tempDir, dir)}
                  : std::vector<std::string>{};
  // For example, a single patch 123 to be applied gives {"<tempDir>/123"}; a bundle gives its list
  // file and, when UpdateOpatch is true, the opatch installer as well.
  if (!bundle) return {UnzippedPatchDir(tempDir, dir)};
  std::vector<std::string> paths = {patchListFile(tempDir, dir)};
  if (IsTrue(patch.UpdateOpatch.Value)) paths.push_back(opatchInstaller(tempDir, dir));
  return paths;
}

void Unzip(const std::string&, const std::string& file) {
  Println({prefix + "Unzipping patch ", file, " in ", TempDir});
  // A clean-up after an earlier patch may have removed TempDir, so it is checked or recreated
  // before every unzip.
  ensurePrivateTempDir();
  // -o: a bundle unzipped for its rollback is unzipped again to be applied.
  runner->Run("unzip", {"-o", "-q", file, "-d", TempDir});
  Println({prefix + "Unzipped patch ", file, "successfully in ", TempDir});
}

// Run works only on what Unzip left in TempDir: a single patch is applied from TempDir/<dir>, a
// bundle through napply from its binary_patches folder using the patch list file.
void Run(const std::string& id, const std::string& home, const std::string& subPath,
         const std::string& isSpb, const std::string& updateOpatch) {
  if (!subPath.empty()) Println({prefix + "Using alternative subdirectory", subPath});
  const std::string dir = PatchDir(id, subPath);
  if (!IsTrue(isSpb)) {
    Println({prefix + "Using opatch apply for", dir});
    ApplySinglePatch(dir, home);
    return;
  }
  Println({prefix + "Detected Support Patch Bundle (SPB). Will use opatch napply for", dir});
  // An OPatch upgrade, when asked for, has to happen before the napply that uses it.
  if (IsTrue(updateOpatch)) upgradeOpatch(home, dir);
  Println({prefix + "*************** START OF OPATCH - opatch napply ***************"});
  std::string output = runner->RunNoStreamWithOracleHomeSetAndWorkingDir(
      OpatchPath(home), binaryPatchesDir(TempDir, dir), oracleHome(home),
      {"napply", "-silent", "-oh", home, "-phBaseFile", patchListFile(TempDir, dir)});
  logVerbose(prefix + "Output from opatch napply is:\n" + output);
  Println({prefix + "*************** END OF OPATCH - opatch napply ***************"});
}

// A single patch is rolled back by id with no unzipped files; a bundle needs its unzipped
// binary_patches folder, where the relative name rollback_patchlist.txt is looked up. The
// subdirectory notice is printed only for bundles.
void Rollback(const std::string& id, const std::string& home, const std::string& isSpb,
              const std::string& subPath) {
  if (!IsTrue(isSpb)) {
    Println({prefix + "Using opatch rollback for", id});
    RollbackSinglePatch(id, home);
    return;
  }
  if (!subPath.empty()) Println({prefix + "Using alternative subdirectory", subPath});
  const std::string dir = PatchDir(id, subPath);
  Println({prefix + "Detected Support Bundle Patch (SPB). Will use opatch nrollback for", dir});
  Println({"\n\n" + prefix + "*************** START OF ROLLBACK - opatch nrollback ***************"});
  std::string output = runner->RunNoStreamWithOracleHomeSetAndWorkingDir(
      OpatchPath(home), binaryPatchesDir(TempDir, dir), oracleHome(home),
      {"nrollback", "-idFile", "rollback_patchlist.txt", "-silent"});
  logVerbose(prefix + "Output from opatch nrollback is " + output);
  Println({prefix + "*************** END OF ROLLBACK - opatch nrollback ***************"});
}

void ApplySinglePatch(const std::string& dir, const std::string& home) {
  runner->RunWithOracleHomeSet(OpatchPath(home), oracleHome(home),
                               {"apply", "-silent", UnzippedPatchDir(TempDir, dir)});
}

void RollbackSinglePatch(const std::string& id, const std::string& home) {
  runner->RunWithOracleHomeSet(OpatchPath(home), oracleHome(home),
                               {"rollback", "-id", id, "-silent"});
}

std::string ListInventory(const std::string& home) {
  return runner->RunNoStream(OpatchPath(home), {"lsinventory"});
}

// Walks the text line by line. The loop runs while start <= size, so a last line without a newline
// is still read, while a trailing newline adds only an empty line.
std::vector<std::string> ParseInventory(const std::string& lsinventoryText, InventoryLines lines) {
  std::vector<std::string> ids;
  size_t start = 0;
  while (start <= lsinventoryText.size()) {
    size_t end = lsinventoryText.find('\n', start);
    if (end == std::string::npos) end = lsinventoryText.size();
    std::string_view line(lsinventoryText.data() + start, end - start);
    // Some tools write CRLF line ends; the carriage return is no part of the line.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("Patch ") && line.find(": applied on") != std::string_view::npos)
      ids.push_back(trim(line.substr(5, line.find(':') - 5)));
    size_t open = line.find("(Patch ");
    if (lines == InventoryLines::AppliedAndDescription && line.starts_with("Patch description:") &&
        open != std::string_view::npos && line.size() >= open + 7 + 2)
      ids.emplace_back(line.substr(open + 7, line.size() - 2 - (open + 7)));
    start = end + 1;
  }
  return ids;
}

// Each id becomes a Patch with only its ID set; an id named on both an applied line and a
// description line yields two entries.
std::vector<model::Patch> Introspect(const std::string& home) {
  logVerbose(prefix + "Checking for patches applied at " + home + "\n");
  std::string output = ListInventory(home);
  logVerbose(prefix + "Output from OPatch is " + output);
  std::vector<model::Patch> installed;
  for (std::string& id : ParseInventory(output)) {
    installed.emplace_back();
    installed.back().ID.Value = std::move(id);
  }
  return installed;
}

// Runs lsinventory on every call and compares ids as exact strings.
bool Exists(const std::string& id, const std::string& home) {
  for (const std::string& installed : ParseInventory(ListInventory(home))) {
    if (installed == id) return true;
  }
  return false;
}

}  // namespace patch
