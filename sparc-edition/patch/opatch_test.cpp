/*
 * Tests the SPARC OPatch driver against a recording runner: each test checks the exact command,
 * arguments and environment the driver hands to the runner, and that the driver prints nothing
 * unless Verbose is set. The fixture points patch::TempDir at a fixed directory so the expected
 * paths can be written out literally. It restores TempDir and Verbose afterwards so later tests
 * see the defaults.
 */
#include "sparc-edition/patch/opatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apply/patch/opatch.h"
#include "apply/patch/recording_runner.h"

namespace sparc_patch {
namespace {

using ::testing::ElementsAre;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

class SparcOPatch : public ::testing::Test {
 protected:
  void SetUp() override { patch::TempDir = "/var/tmp/apply-x"; }
  void TearDown() override {
    patch::TempDir = "/tmp";
    Verbose = false;
  }
  patch::RecordingRunner recorder;
  // Declared after recorder, so it is destroyed before the recorder it points to.
  patch::ScopedRunner scoped{&recorder};
};

TEST_F(SparcOPatch, CommandLines) {
  CaptureStdout();
  Unzip("12345", "/p/12345.zip");
  sparc_patch::Run("12345", "/u01/fmw");
  Rollback("12345", "/u01/fmw");
  Cleanup("12345");
  EXPECT_EQ(GetCapturedStdout(), "");  // the driver adds no message of its own
  using patch::RecordedCall;
  // ElementsAre checks the four calls in this order. unzip extracts into TempDir itself, while
  // apply and rm use TempDir/<id>, and only the OPatch calls carry ORACLE_HOME.
  EXPECT_THAT(
      recorder.calls,
      ElementsAre(RecordedCall{"Run", "unzip", {"-o", "/p/12345.zip", "-d", "/var/tmp/apply-x"}},
                  RecordedCall{"RunWithOracleHomeSet",
                               "/u01/fmw/OPatch/opatch",
                               {"apply", "-silent", "/var/tmp/apply-x/12345"},
                               {"ORACLE_HOME=/u01/fmw"}},
                  RecordedCall{"RunWithOracleHomeSet",
                               "/u01/fmw/OPatch/opatch",
                               {"rollback", "-id", "12345", "-silent"},
                               {"ORACLE_HOME=/u01/fmw"}},
                  RecordedCall{"Run", "rm", {"-rf", "/var/tmp/apply-x/12345"}}));
}

// The first Patch line ends in CRLF and id 122 appears twice. The expectation keeps both copies
// and a clean first id, and the number on the Unique Patch ID line is not taken as an applied
// patch.
const char* const kInventory =
    "Interim patches (3) :\n"
    "\n"
    "Patch  30689820     : applied on Sat Jun 06 01:10:59 GMT 2020\r\n"
    "Unique Patch ID:  23281789\n"
    "Patch description:  \"WLS PATCH SET UPDATE (Patch 30689820)\"\n"
    "Patch  122         : applied on Sat Jun 06 01:10:59 GMT 2020\n"
    "Patch  122         : applied on Sat Jun 06 01:10:59 GMT 2020\n"
    "OPatch succeeded.";

TEST_F(SparcOPatch, InventoryReadsOnlyTheAppliedLines) {
  recorder.outputByCommand["/u01/fmw/OPatch/opatch"] = kInventory;
  CaptureStdout();
  EXPECT_THAT(Introspect("/u01/fmw"), ElementsAre("30689820", "122", "122"));
  EXPECT_EQ(GetCapturedStdout(), "");
  // The inventory is read with RunNoStream, so its text reaches stdout only through the Verbose
  // message checked in the last test.
  EXPECT_EQ(recorder.calls.at(0).operation, "RunNoStream");
  EXPECT_THAT(recorder.calls.at(0).args, ElementsAre("lsinventory"));
  // Exists answers from the same inventory, so the Unique Patch ID value does not count as
  // installed.
  EXPECT_TRUE(Exists("122", "/u01/fmw"));
  EXPECT_FALSE(Exists("23281789", "/u01/fmw"));
}

TEST_F(SparcOPatch, VerboseShowsTheInventoryOnStandardOutput) {
  recorder.outputByCommand["/u01/fmw/OPatch/opatch"] = "OPatch succeeded.\n";
  Verbose = true;
  CaptureStdout();
  Introspect("/u01/fmw");
  EXPECT_EQ(GetCapturedStdout(),
            "Checking for patches applied at /u01/fmw\n"
            "Output from OPatch is OPatch succeeded.\n");
}

}  // namespace
}  // namespace sparc_patch
