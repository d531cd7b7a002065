/*
 * Tests the bsu package in two ways. A recording runner checks the exact command, argument list
 * and streaming choice behind install, remove, view and unzip, and table-driven cases check
 * ParseView. The real runner is also run against a bsu.sh copied from tests/fakes into a temporary
 * home whose path holds shell syntax. The fixtures set the global runner in SetUp and clear it in
 * TearDown, and the real-runner fixture also moves the working directory and restores it
 * afterwards.
 */
#include "apply/bsu/bsu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/testing.h"

namespace bsu {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Must match the shell text in bsuCommand character for character, since every expected argument
// list and the console check below compare against it.
const std::string kShellText = "cd -- \"$1\" || exit 1; shift; exec ./bsu.sh \"$@\"";

// One recorded call; streamed is true for Run and false for RunNoStream, which shows which runner
// method bsu chose.
struct Call {
  std::string command;
  std::vector<std::string> args;
  bool streamed;
};

// Records calls in order and executes nothing; RunNoStream returns whatever output holds at that
// moment, so a test sets output before the call it feeds.
class RecordingRunner : public Runner {
 public:
  void Run(const std::string& command, const std::vector<std::string>& args) override {
    calls.push_back({command, args, true});
  }
  std::string RunNoStream(const std::string& command,
                          const std::vector<std::string>& args) override {
    calls.push_back({command, args, false});
    return output;
  }
  std::vector<Call> calls;
  std::string output;
};

class BsuCommands : public ::testing::Test {
 protected:
  // bsu::runner is global, so pointing it here and clearing it in TearDown keeps one test's runner
  // from reaching the next.
  void SetUp() override { runner = &recorder; }
  void TearDown() override { runner = nullptr; }
  RecordingRunner recorder;
};

TEST_F(BsuCommands, InstallRunsBsuFromItsDirectoryWithValuesAsSeparateArguments) {
  bsu::Run("ABCD", "/u01/wls", "/u01/mw");
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0].command, "/bin/sh");
  EXPECT_TRUE(recorder.calls[0].streamed);
  EXPECT_THAT(recorder.calls[0].args,
              ElementsAre("-c", kShellText, "sh", "/u01/mw/utils/bsu", "-install",
                          "-patch_download_dir=/u01/mw/utils/bsu/cache_dir", "-patchlist=ABCD",
                          "-prod_dir=/u01/wls"));
}

TEST_F(BsuCommands, RemoveAndViewAndUnzip) {
  Rollback("ABCD", "/u01/wls", "/u01/mw");
  // Set after Rollback and before Introspect, the only call here whose output is read.
  recorder.output = "Patch ID:          WFMJ\n";
  EXPECT_THAT(Introspect("/u01/wls", "/u01/mw"), ElementsAre("WFMJ"));
  Unzip("ABCD", "/patches/p1.zip", "/u01/mw");
  ASSERT_EQ(recorder.calls.size(), 3u);
  EXPECT_THAT(recorder.calls[0].args,
              ElementsAre("-c", kShellText, "sh", "/u01/mw/utils/bsu", "-remove", "-patchlist=ABCD",
                          "-prod_dir=/u01/wls"));
  EXPECT_TRUE(recorder.calls[0].streamed);
  EXPECT_EQ(recorder.calls[1].command, "/bin/sh");
  EXPECT_FALSE(recorder.calls[1].streamed);
  EXPECT_THAT(recorder.calls[1].args,
              ElementsAre("-c", kShellText, "sh", "/u01/mw/utils/bsu", "-view", "-status=applied",
                          "-verbose", "-prod_dir=/u01/wls"));
  EXPECT_EQ(recorder.calls[2].command, "unzip");
  EXPECT_TRUE(recorder.calls[2].streamed);
  EXPECT_THAT(recorder.calls[2].args,
              ElementsAre("-o", "/patches/p1.zip", "-d", "/u01/mw/utils/bsu/cache_dir"));
}

struct ViewCase {
  const char* name;
  std::string text;
  std::vector<std::string> ids;
};

// Prints only the case name, so a failure does not dump the whole view text.
void PrintTo(const ViewCase& viewCase, std::ostream* out) { *out << viewCase.name; }

class ParseViewCases : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ParseViewCases, TakesTheFirstWordAfterPatchId) {
  EXPECT_EQ(ParseView(GetParam().text), GetParam().ids);
}

// Example: in ExactlyNineteenBytesHasNoId the line is "Patch ID:" plus ten blanks, so
// firstWordAfterMarker skips the colon and blanks, returns "", and ParseView drops it. The lambda
// makes each name the test suffix, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseViewCases,
    ::testing::Values(
        ViewCase{"CodeOnly", "Patch ID:          WFMJ\n", {"WFMJ"}},
        ViewCase{"CodeThenBugNumber", "Patch ID:          2LZX (9322540)\n", {"2LZX"}},
        ViewCase{"NoColon", "Patch ID           XYZ1\n", {"XYZ1"}},
        ViewCase{"CarriageReturnAndNoFinalLineFeed",
                 "Patch ID:          AB12\r\nPatch ID:          CD34",
                 {"AB12", "CD34"}},
        ViewCase{"DuplicatesKeptInOrder",
                 "Patch ID:          B\nPatch ID:          A\nPatch ID:          B\n",
                 {"B", "A", "B"}},
        ViewCase{"ExactlyNineteenBytesHasNoId", "Patch ID:          \n", {}},
        ViewCase{"ShortLineHasNoId", "Patch ID\nPatch ID:\n", {}},
        ViewCase{"NotAtLineStart", "  Patch ID:        WFMJ\nDescription: Patch ID: X\n", {}},
        ViewCase{"OtherCase", "patch id:          WFMJ\nPATCH ID:          WFMJ\n", {}},
        ViewCase{"OtherField", "Patch IDs:         WFMJ\nPatchContainer:    WFMJ.jar\n", {}},
        ViewCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The Description line mentions a patch id mid-line and is ignored, because only lines starting
// with "Patch ID" count.
TEST(ParseView, RealShapedOutput) {
  const std::string text =
      "ProductName:       WebLogic Server\n"
      "ProductVersion:    10.3 MP7\n"
      "ProductHome:       /u01/mw/wlserver_10.3\n"
      "\n"
      "Patch ID:          2LZX (9322540)\n"
      "PatchContainer:    2LZX.jar\n"
      "Description:       Patch ID 2LZX fixes\n"
      "\n"
      "Patch ID:          WFMJ\n"
      "PatchContainer:    WFMJ.jar\n";
  EXPECT_THAT(ParseView(text), ElementsAre("2LZX", "WFMJ"));
}

// The real runner against the fake bsu.sh, on a home whose paths hold shell syntax.
class BsuWithFake : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so root receives the created directory's name.
    char pattern[] = "/tmp/bsu_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    // Command substitution, backticks and quotes in the name would create a marker file if any
    // path reached the shell as syntax.
    fmw = root / "mw $(touch pwned); `touch pwned2` 'q\"";
    bsuDir = fmw / "utils" / "bsu";
    fs::create_directories(bsuDir / "cache_dir");
    fs::copy_file(fs::path(VORQ_SOURCE_DIR) / "tests/fakes/bsu.sh", bsuDir / "bsu.sh");
    fs::create_directories(root / "work");
    savedCwd = fs::current_path();
    // An empty work directory gives marker files and a planted bsu.sh a known place; savedCwd
    // restores the old one in TearDown.
    fs::current_path(root / "work");
    runner = &realRunner;
  }
  void TearDown() override {
    runner = nullptr;
    fs::current_path(savedCwd);
    fs::remove_all(root);
  }
  std::string read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  RealRunner realRunner;
  fs::path root, fmw, bsuDir, savedCwd;
};

TEST_F(BsuWithFake, InstallViewRemoveRoundTripWithoutRunningPathsAsShell) {
  std::ofstream(bsuDir / "cache_dir" / "2LZX.jar") << "9322540\n";
  const std::string home = (fmw / "wlserver_10.3; touch pwned3").string();
  ::testing::internal::CaptureStdout();
  bsu::Run("2LZX", home, fmw.string());
  std::vector<std::string> afterInstall = Introspect(home, fmw.string());
  Rollback("2LZX", home, fmw.string());
  std::vector<std::string> afterRemove = Introspect(home, fmw.string());
  std::string console = ::testing::internal::GetCapturedStdout();

  EXPECT_THAT(afterInstall, ElementsAre("2LZX"));
  EXPECT_THAT(afterRemove, IsEmpty());
  // The runner echoes the command line it executes; this finds the fixed shell text followed by
  // the bsu directory as its own argument.
  EXPECT_NE(console.find("Executing command [ /bin/sh -c " + kShellText + " sh " + bsuDir.string() +
                         " -install"),
            std::string::npos)
      << console;
  // The calls file in bsuDir holds each invocation's arguments joined by tabs, showing the home
  // path with its semicolon arrived as one argument.
  std::string calls = read(bsuDir / "calls");
  EXPECT_NE(calls.find(bsuDir.string() + "\t-install\t-patch_download_dir=" + bsuDir.string() +
                       "/cache_dir\t-patchlist=2LZX\t-prod_dir=" + home + "\n"),
            std::string::npos)
      << calls;
  // Markers are looked for in the working directory and in bsuDir, where cd could have moved a
  // shell command.
  for (const char* marker : {"pwned", "pwned2", "pwned3"}) {
    EXPECT_FALSE(fs::exists(fs::current_path() / marker)) << marker;
    EXPECT_FALSE(fs::exists(bsuDir / marker)) << marker;
  }
}

TEST_F(BsuWithFake, AMissingBsuDirectoryFailsAndStartsNoOtherBsu) {
  // A bsu.sh in the working directory must never be started in place of the missing one.
  fs::copy_file(bsuDir / "bsu.sh", root / "work" / "bsu.sh");
  // With no utils/bsu under the home, cd fails and exit 1 ends sh before exec; the runner then
  // ends the process with 255.
  std::string console =
      core::testing::ExpectExit(255, [&] { bsu::Run("2LZX", "/u01/wls", (root / "nowhere").string()); });
  // No calls file in work shows the copied bsu.sh there never ran.
  EXPECT_FALSE(fs::exists(root / "work" / "calls"));
  EXPECT_NE(console.find("exit status 1"), std::string::npos) << console;
}

TEST_F(BsuWithFake, AFailingBsuEndsTheProcess) {
  // The fail-on file names the subcommand the script fails on, so Introspect's view call fails and
  // the process exits 255.
  std::ofstream(bsuDir / "fail-on") << "view\n";
  std::string console = core::testing::ExpectExit(255, [&] { Introspect("/u01/wls", fmw.string()); });
  EXPECT_NE(console.find("Error occurred during execution: bsu.sh: simulated failure of -view"),
            std::string::npos)
      << console;
}

}  // namespace
}  // namespace bsu
