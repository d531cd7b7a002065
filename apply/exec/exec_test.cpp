/*
 * Runs real /bin/sh children under the default style and checks the exact lines printed and the
 * text returned. ExpectExit runs a lambda that must end with core::Exit of the given status, and
 * yields text that is compared with the printed lines.
 */
#include "apply/exec/exec.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "core/testing.h"

namespace exec {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using core::testing::ExpectExit;

TEST(Exec, AnnouncesTheCommandAndReturnsCapturedOutput) {
  CaptureStdout();
  std::string out = RunNoStream("/bin/sh", {"-c", "echo someone"});
  EXPECT_EQ(GetCapturedStdout(), "Vorq (patch agent): Executing command [ /bin/sh -c echo someone ]\n");
  EXPECT_EQ(out, "someone\n");
}

// Exit 3 gives the failure text "exit status 3", and the captured standard error "bad\n" fills the
// third line.
TEST(Exec, CapturedFailureReportsStandardErrorAndExits255) {
  EXPECT_EQ(ExpectExit(255, [] { RunNoStream("/bin/sh", {"-c", "echo bad >&2; exit 3"}); }),
            "Vorq (patch agent): Executing command [ /bin/sh -c echo bad >&2; exit 3 ]\n"
            "Vorq (patch agent): Error returned from Oracle command line interface.\n"
            "exit status 3\n"
            "Vorq (patch agent): Error occurred during execution: bad\n");
}

// With no standard error, the third line repeats the failure text, with no newline after it.
TEST(Exec, CapturedFailureWithoutErrorTextRepeatsTheError) {
  std::string out = ExpectExit(255, [] { RunNoStream("/bin/sh", {"-c", "exit 3"}); });
  EXPECT_TRUE(out.ends_with("exit status 3\nVorq (patch agent): Exception occurred: exit status 3")) << out;
}

// The child's "streamed" line appears between the announcement and the report, in that order.
TEST(Exec, StreamedFailureHasNoThirdLine) {
  EXPECT_EQ(ExpectExit(255, [] { exec::Run("/bin/sh", {"-c", "echo streamed; exit 1"}); }),
            "Vorq (patch agent): Executing command [ /bin/sh -c echo streamed; exit 1 ]\n"
            "streamed\n"
            "Vorq (patch agent): Error returned from Oracle command line interface.\n"
            "exit status 1\n");
}

// The output printed before the failure is still returned.
TEST(Exec, IgnoredFailureIsReportedAndOutputReturned) {
  CaptureStdout();
  std::string out = RunNoStreamButIgnoreErrors("/bin/sh", {"-c", "echo partial; exit 1"});
  EXPECT_EQ(out, "partial\n");
  EXPECT_TRUE(GetCapturedStdout().ends_with(
      "Vorq (patch agent): Non-zero exit status detected but has been ignored by Vorq.\n"
      "Vorq (patch agent): Non-zero exit status stdout: exit status 1"));
}

// The inherited /y is replaced by the extra /x because extraEnvReplaces defaults to true. pwd
// printing "/" shows the working directory was applied, and the Setting line ends with the two
// newlines of settingEnd.
TEST(Exec, ExtraEnvironmentIsAnnouncedAndReplacesTheInheritedEntry) {
  ::setenv("ORACLE_HOME", "/y", 1);
  CaptureStdout();
  std::string out = RunNoStreamWithEnvVariablesAndWorkingDir("/bin/sh", "/", {"ORACLE_HOME=/x"},
                                                             {"-c", "echo $ORACLE_HOME; pwd"});
  EXPECT_EQ(GetCapturedStdout(),
            "Vorq (patch agent): Setting ORACLE_HOME=/x\n\n"
            "Vorq (patch agent): Executing command [ /bin/sh -c echo $ORACLE_HOME; pwd ]\n");
  EXPECT_EQ(out, "/x\n/\n");
  ::unsetenv("ORACLE_HOME");
}

TEST(Exec, MissingProgramIsAFailureNamingIt) {
  EXPECT_NE(ExpectExit(255, [] { RunNoStream("vorq-no-such-tool", {}); }).find("vorq-no-such-tool"),
            std::string::npos);
}

}  // namespace
}  // namespace exec
