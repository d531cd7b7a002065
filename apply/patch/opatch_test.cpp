/*
 * Exercises the patch runner's apply, rollback and unzip steps against a RecordingRunner that the
 * fixture installs. Each test compares the exact commands, arguments, environment entries and
 * working directory that would have been started, plus the text printed to stdout, and no tool
 * ever runs. The fixture points the shared TempDir at a per-process directory and removes it after
 * each test. Inventory parsing and the true switch are tested as plain functions over sample files
 * and inline text.
 */
#include "apply/patch/opatch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apply/patch/recording_runner.h"
#include "core/exit.h"

namespace patch {
namespace {

namespace fs = std::filesystem;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

class OpatchTest : public ::testing::Test {
 protected:
  // Keyed by process id, so two test processes running at once get separate directories. Only base
  // is created: the run directory below it is left for Unzip to make, and the mode test relies on
  // that.
  void SetUp() override {
    base = fs::temp_directory_path() / ("vorq-opatch-" + std::to_string(::getpid()));
    fs::create_directories(base);
    TempDir = (base / "run").string();
  }
  // remove_all deletes whatever Unzip or the link test left behind. TempDir is then set to "/tmp",
  // whatever it held before SetUp.
  void TearDown() override {
    fs::remove_all(base);
    TempDir = "/tmp";
  }
  fs::path base;
  // Declared before scoped. Members are destroyed in reverse order, so the previous runner is put
  // back before the recorder it replaced goes away.
  RecordingRunner recorder;
  ScopedRunner scoped{&recorder};
};

TEST_F(OpatchTest, SinglePatchAppliesAndRollsBackWithOracleHome) {
  CaptureStdout();
  // With an empty third argument, the expected apply runs on TempDir/<id> with the home given only
  // through the environment entry, and the rollback passes just the id.
  patch::Run("123", "/u01/fmw", "", "false", "true");
  Rollback("123", "/u01/fmw", "", "sub");
  EXPECT_EQ(GetCapturedStdout(),
            "Vorq (patch agent): Using opatch apply for 123\n"
            "Vorq (patch agent): Using opatch rollback for 123\n");
  EXPECT_EQ(recorder.calls,
            (std::vector<RecordedCall>{
                {"RunWithOracleHomeSet", "/u01/fmw/OPatch/opatch", {"apply", "-silent", TempDir + "/123"},
                 {"ORACLE_HOME=/u01/fmw"}},
                {"RunWithOracleHomeSet", "/u01/fmw/OPatch/opatch", {"rollback", "-id", "123", "-silent"},
                 {"ORACLE_HOME=/u01/fmw"}}}));
}

TEST_F(OpatchTest, BundleUpgradesOpatchThenUsesNapplyInItsSubPath) {
  CaptureStdout();
  // Mixed-case switch values count as on. The bundle path first unzips the generic tool archive
  // from the bundle and installs it with java, errors ignored, and only then runs napply with the
  // patch list from binary_patches as its working directory.
  patch::Run("999", "/h", "spb_dir", "TRUE", "True");
  std::string out = GetCapturedStdout();
  const std::string generic = TempDir + "/spb_dir/tools/opatch/generic";
  const std::string binary = TempDir + "/spb_dir/binary_patches";
  EXPECT_EQ(recorder.calls,
            (std::vector<RecordedCall>{
                {"Run", "unzip", {"-qj", generic + "/*.zip", "-d", generic}},
                {"RunNoStreamButIgnoreErrors", "java", {"-jar", generic + "/opatch_generic.jar", "-silent", "oracle_home=/h"}},
                {"RunNoStreamWithOracleHomeSetAndWorkingDir", "/h/OPatch/opatch",
                 {"napply", "-silent", "-oh", "/h", "-phBaseFile", binary + "/linux64_patchlist.txt"},
                 {"ORACLE_HOME=/h"}, binary}}));
  EXPECT_EQ(out,
            "Vorq (patch agent): Using alternative subdirectory spb_dir\n"
            "Vorq (patch agent): Detected Support Patch Bundle (SPB). Will use opatch napply for spb_dir\n"
            "\n\nVorq (patch agent): *************** START OF UPGRADING OPATCH ***************\n"
            "Vorq (patch agent): Unzipping and updating opatch\n"
            "Vorq (patch agent): *************** END OF UPGRADING OPATCH ***************\n"
            "Vorq (patch agent): *************** START OF OPATCH - opatch napply ***************\n"
            "Vorq (patch agent): *************** END OF OPATCH - opatch napply ***************\n");
}

TEST_F(OpatchTest, BundleRollbackUsesIdFileInTheUnzippedBundle) {
  CaptureStdout();
  // A bundle rollback starts no tool upgrade: exactly one call, nrollback with the id file, run
  // from TempDir/<id>/binary_patches.
  Rollback("999", "/h", "true", "");
  // Called only to end the capture that CaptureStdout began; the text is not checked.
  GetCapturedStdout();
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0].args, (std::vector<std::string>{"nrollback", "-idFile", "rollback_patchlist.txt", "-silent"}));
  EXPECT_EQ(recorder.calls[0].workingDir, TempDir + "/999/binary_patches");
}

TEST_F(OpatchTest, UnzipOverwritesIntoAPrivateTempDirectory) {
  CaptureStdout();
  // The -o switch makes unzip overwrite files left from an earlier run. The test also expects
  // Unzip to have created TempDir with permission bits 0700 once the mode is masked with 0777.
  Unzip("1", "/p/1.zip");
  EXPECT_EQ(GetCapturedStdout(), "Vorq (patch agent): Unzipping patch  /p/1.zip  in  " + TempDir + "\n" +
                                     "Vorq (patch agent): Unzipped patch  /p/1.zip successfully in  " + TempDir + "\n");
  EXPECT_EQ(recorder.calls[0].args, (std::vector<std::string>{"-o", "-q", "/p/1.zip", "-d", TempDir}));
  struct stat info {};
  ASSERT_EQ(::stat(TempDir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(OpatchTest, UnzipRefusesATempDirectoryThatIsALink) {
  fs::create_directory(base / "elsewhere");
  // TempDir becomes a symbolic link to another directory. Unzip must end with core::Exit before
  // starting unzip, so no call is recorded.
  fs::create_directory_symlink(base / "elsewhere", TempDir);
  CaptureStdout();
  EXPECT_THROW(Unzip("1", "/p/1.zip"), core::Exit);
  EXPECT_NE(GetCapturedStdout().find("it is a symbolic link"), std::string::npos);
  EXPECT_TRUE(recorder.calls.empty());
}

// Reads a sample from the source tree's tests/data/opatch. A missing file gives empty text, which
// parses to no ids, so the expectations fail rather than crash.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(VORQ_SOURCE_DIR) + "/tests/data/opatch/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ParseInventory, ReadsRealOpatchOutput) {
  EXPECT_EQ(ParseInventory(fixture("lsinventory-13.9.4.2.2-wls12213-five-patches.txt")),
            (std::vector<std::string>{"30965714", "26355633", "26287183", "26261906", "26051289"}));
  EXPECT_EQ(ParseInventory(fixture("lsinventory-13.9.4.2.2-wls12214-one-psu.txt")),
            std::vector<std::string>{"30689820"});
  // The sample with repeated ids must still give five entries. The other lists keep the order in
  // which the samples name the patches.
  EXPECT_EQ(ParseInventory(fixture("lsinventory-13.9.4.2.2-anonymised-duplicate-ids.txt")).size(), 5u);
  EXPECT_TRUE(ParseInventory("There are no Interim patches installed in this Oracle Home.\n").empty());
}

TEST(ParseInventory, LineRules) {
  struct Case {
    std::string text;
    std::vector<std::string> ids;
  };
  // Each line is matched on its own. CRLF endings still yield the id, and an id named on both the
  // applied line and the description is listed twice. A lowercase "patch" or an unclosed "(Patch"
  // gives nothing, and other output before a match is skipped.
  const Case cases[] = {
      {"Patch  30689820     : applied on Sat Jun 06 01:10:59 GMT 2020", {"30689820"}},
      {"Patch  30689820     : applied on Sat Jun 06\r\nPatch description:  \"One-off (Patch 30689820)\"\r\n",
       {"30689820", "30689820"}},
      {"Patch description:  \"x (Patch 1) (Patch 2)\"", {"1) (Patch 2"}},
      {"Patch description:  \"x (Patch 1)\"", {"1"}},
      {"Patch description:  \"x (Patch 1", {}},
      {"patch  5 : applied on", {}},
      {"Picked up _JAVA_OPTIONS: -Xmx1g\nPatch 7: applied on x", {"7"}},
  };
  // Streaming c.text names the failing case in the report.
  for (const Case& c : cases) EXPECT_EQ(ParseInventory(c.text), c.ids) << c.text;
}

TEST(Switches, TrueInAnyCaseOnly) {
  // Only the word true in any letter case counts: no trimming, and no other yes-like values.
  for (const char* on : {"true", "TRUE", "True"}) EXPECT_TRUE(IsTrue(on)) << on;
  for (const char* off : {"", "yes", "1", "true ", "truee"}) EXPECT_FALSE(IsTrue(off)) << off;
}

}  // namespace
}  // namespace patch
