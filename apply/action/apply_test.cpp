/*
 * Tests action::Apply end to end against FakeRunner. Each test writes a platform model as JSON,
 * decodes it and runs Apply in a per-process temporary directory. It then checks the order of
 * runner calls, the commands echoed to stdout and the lines written to test.log. A core::Exit
 * thrown by Apply is turned into an exit status, so the refusal cases can assert status 255 and
 * that no runner call was made.
 */
#include "apply/action/apply.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apply/action/fake_runner.h"
#include "apply/patch/opatch.h"
#include "core/exit.h"
#include "core/log.h"

namespace action {
namespace {

namespace fs = std::filesystem;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// One patch entry of the model; isSpb defaults to "false" so most cases need only id, ensure and
// prerequisites.
struct P {
  std::string id, ensure, prereqs, isSpb = "false";
};

// Builds a model holding the Fmw product at /fmw, a domain with homes /a and /m, and one soa
// product listing the patches. Each patch's file is /p/<id>.zip. domainExtra is spliced in as
// extra node templates, so it must end with a comma.
std::string fcJson(const std::string& version, const std::vector<P>& patches, const std::string& domainExtra = "") {
  std::string list;
  for (const P& p : patches) {
    if (!list.empty()) list += ",";
    list += R"({"vorqId":{"_value":")" + p.id + R"("},"ensure":{"_value":")" + p.ensure +
            R"("},"prereqPatchIds":{"_value":")" + p.prereqs + R"("},"isSpb":{"_value":")" + p.isSpb +
            R"("},"file":{"_value":"/p/)" + p.id + R"(.zip"}})";
  }
  return R"({"data":{"nodeTemplates":{"zqj.wls.Fmw-1":{"id":"zqj.wls.Fmw-1","name":"fmw","type":"zqj.wls.Fmw",
    "properties":{"home":{"_value":"/fmw"},"version":{"_value":")" + version + R"("}}},
    "zqj.wls.Domain-1":{"properties":{"domainAserverHome":{"_value":"/a"},"domainMserverHome":{"_value":"/m"}}},)" +
         domainExtra + R"("zqj.def.Product-soa":{"id":"zqj.def.Product-soa","name":"soa","type":"zqj.def.Product",
    "properties":{"home":{"_value":"/fmw"},"patch":[)" + list + "]}}}}}";
}

class ApplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test binaries from sharing a directory.
    dir = fs::temp_directory_path() / ("vorq-apply-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    previousDir = fs::current_path();
    fs::current_path(dir);
    logFile = std::fopen("test.log", "w+");
    core::log::SetOutput(logFile);
    core::log::SetDateTimePrefix(false);
    // Points the patch temp directory into the test directory; TearDown sets it back to "/tmp".
    patch::TempDir = (dir / "run").string();
  }
  void TearDown() override {
    core::log::SetOutput(nullptr);
    std::fclose(logFile);
    fs::current_path(previousDir);
    fs::remove_all(dir);
    patch::TempDir = "/tmp";
  }
  // Runs Apply and returns its exit status (0 when it returned).
  int run(const std::string& fc) {
    // Swaps the global runner for the fake only for this call; the previous runner returns when
    // scoped is destroyed.
    ScopedActionRunner scoped(&fake);
    // Stdout is captured because commands run through exec are echoed there, e.g. "[ rm -f env.sh
    // ]".
    CaptureStdout();
    int status = 0;
    try {
      output = Apply(model::DecodePlatformModel(fc).record);
    } catch (const core::Exit& e) {
      status = e.status;
    }
    stdoutText = GetCapturedStdout();
    return status;
  }
  // Drops the introspection calls and keeps each line's first two words. For "Unzip RE /p/RE.zip
  // /fmw ...", the first space is at 5 and the next at 8, so the result is "Unzip RE".
  std::vector<std::string> toolCalls() const {
    std::vector<std::string> calls;
    for (const std::string& c : fake.calls)
      if (!c.starts_with("Introspect")) calls.push_back(c.substr(0, c.find(' ', c.find(' ') + 1)));
    return calls;
  }
  std::string log() const {
    std::ifstream in(dir / "test.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path dir, previousDir;
  std::FILE* logFile = nullptr;
  FakeRunner fake;
  model::OutputModel output;
  std::string stdoutText;
};

TEST_F(ApplyTest, ThreePassesInOrderWithEnvShAfterRemovalsAndApplications) {
  // OLD, RE and SPB count as installed in /fmw.
  fake.installedByHome["/fmw"] = {"OLD", "RE", "SPB"};
  int status = run(fcJson("12.2.1.3.0", {{"NEW", "present", "BASE"}, {"BASE", "", ""}, {"OLD", "absent", ""},
                                        {"RE", "reapplied", "", "true"}, {"SPB", "absent", "", "TRUE"}}));
  ASSERT_EQ(status, 0) << stdoutText;
  // BASE precedes NEW because NEW lists it as a prerequisite.
  EXPECT_EQ(toolCalls(), (std::vector<std::string>{"Unzip RE", "Rollback RE",       // pass 1
                                                   "Rollback OLD", "Rollback SPB",   // pass 2, no unzip for "TRUE"
                                                   "Unzip BASE", "Run BASE", "Cleanup BASE",
                                                   "Unzip RE", "Run RE", "Cleanup RE",
                                                   "Unzip NEW", "Run NEW", "Cleanup NEW"}));
  size_t envDeletions = 0;
  for (size_t at = stdoutText.find("[ rm -f env.sh ]"); at != std::string::npos;
       at = stdoutText.find("[ rm -f env.sh ]", at + 1))
    ++envDeletions;
  // Five deletions: one after each of the two removals (OLD, SPB) and one after each of the three
  // applications. The pass-one rollback of RE adds none.
  EXPECT_EQ(envDeletions, 5u);
  std::string text = log();
  EXPECT_NE(text.find("Vorq (patch agent): Performing introspection.\n"), std::string::npos);
  EXPECT_NE(text.find("Vorq (patch agent): Generated runsheet.\n&{{map[zqj.wls.Fmw-1:{"), std::string::npos);
  EXPECT_NE(text.find("Vorq (patch agent):  Reverting RE.\n"), std::string::npos);
  EXPECT_NE(text.find("Vorq (patch agent): Performing unzip of /p/NEW.zip \n"), std::string::npos);
  EXPECT_NE(text.find("Vorq (patch agent): Applying patch NEW \n"), std::string::npos);
  EXPECT_NE(text.find("Vorq (patch agent): Cleaning up after patch NEW \n"), std::string::npos);
  // All five patches stay on the runsheet even though two were removed.
  EXPECT_EQ(output.Data.NodeTemplates.at("zqj.wls.Fmw-1").Properties.Patches.size(), 5u);
}

TEST_F(ApplyTest, EmptyRunsheetDoesNothing) {
  // With this version and an empty ensure, the runsheet comes out empty, so nothing runs and
  // env.sh is never touched.
  EXPECT_EQ(run(fcJson("10.3.6", {{"1", "", ""}})), 0);
  EXPECT_TRUE(toolCalls().empty());
  EXPECT_TRUE(output.Data.NodeTemplates.empty());
  EXPECT_EQ(stdoutText.find("env.sh"), std::string::npos);
}

TEST_F(ApplyTest, OrderingErrorStopsBeforeAnyChange) {
  // B needs A while A is to be removed, so sorting fails with status 255 before any runner call.
  EXPECT_EQ(run(fcJson("12.2.1.3.0", {{"B", "", "A"}, {"A", "absent", ""}})), 255);
  EXPECT_TRUE(toolCalls().empty());
  EXPECT_NE(log().find("\nPatch 'B' has dependent patch 'A' which is configured to be removed\n"), std::string::npos);
}

TEST_F(ApplyTest, InstalledPrerequisiteIsNotAppliedAgain) {
  // BASE is already installed and only TOP needs it, so although marked "present" it is skipped,
  // yet it remains on the runsheet.
  fake.installedByHome["/fmw"] = {"BASE"};
  EXPECT_EQ(run(fcJson("12.2.1.3.0", {{"TOP", "", "BASE"}, {"BASE", "present", ""}})), 0);
  EXPECT_EQ(toolCalls(), (std::vector<std::string>{"Unzip TOP", "Run TOP", "Cleanup TOP"}));
  EXPECT_NE(log().find("Patch BASE is already installed"), std::string::npos);
  EXPECT_EQ(output.Data.NodeTemplates.at("zqj.wls.Fmw-1").Properties.Patches.size(), 2u);
}

TEST_F(ApplyTest, UnsafeValuesAreRefusedBeforeAnyChange) {
  // Patch ids that climb out of a directory, look like an option, or hold a space must all be
  // refused by the pre-change check.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {fcJson("12.2.1.3.0", {{"ok", "", ""}, {"../x", "", ""}}), "patch id \"../x\""},
      {fcJson("12.2.1.3.0", {{"-rf", "", ""}}), "patch id \"-rf\""},
      {fcJson("12.2.1.3.0", {{"a b", "", ""}}), "patch id \"a b\""},
  };
  for (const auto& [fc, message] : cases) {
    fake.calls.clear();
    EXPECT_EQ(run(fc), 255) << message;
    EXPECT_TRUE(toolCalls().empty()) << message;
    EXPECT_NE(stdoutText.find("Refusing to change anything: " + message), std::string::npos) << stdoutText;
  }
  // An empty patch temp directory is refused as well, even for an otherwise harmless model.
  patch::TempDir = "";
  fake.calls.clear();
  EXPECT_EQ(run(fcJson("12.2.1.3.0", {{"1", "", ""}})), 255);
  EXPECT_TRUE(toolCalls().empty());
}

// Each value would reach a system call cut short at its NUL: the domain instead of a server's
// tmp directory, the admin server's whole directory, another archive.
TEST_F(ApplyTest, ControlCharactersInPathsAreRefusedBeforeAnyChange) {
  // Sets clearTmp on the first patch so cleanup would reach the server directories, which brings
  // the domain homes and server names under the check.
  auto clearingTmp = [](std::string fc) {
    return fc.replace(fc.find(R"("isSpb")"), 0, R"("clearTmp":{"_value":"true"},)");
  };
  auto replaced = [](std::string fc, const std::string& from, const std::string& to) {
    return fc.replace(fc.find(from), from.size(), to);
  };
  const std::string admin = R"("zqj.wls.AdminServer-1":{"properties":{"name":{"_value":"AdminServer\u0000"}}},)";
  // A 256-character server name is refused like the control characters are.
  const std::string longName = std::string(256, 'm');
  const std::string managed = R"("zqj.wls.ManagedServer-1":{"properties":{"name":{"_value":")" + longName + R"("}}},)";
  const std::string fc = fcJson("12.2.1.3.0", {{"1", "", ""}});
  const std::vector<std::pair<std::string, std::string>> cases = {
      {clearingTmp(replaced(fc, R"("/a")", R"("/a\u0000")")), "admin server domain home \"/a\\u0000\""},
      {clearingTmp(replaced(fc, R"("/m")", R"("/m\t")")), "managed server domain home \"/m\\u0009\""},
      {clearingTmp(fcJson("12.2.1.3.0", {{"1", "", ""}}, admin)), "server name \"AdminServer\\u0000\""},
      {clearingTmp(fcJson("12.2.1.3.0", {{"1", "", ""}}, managed)), "server name \"" + longName + "\""},
      {replaced(fc, R"(1.zip")", R"(x.zip\u0000junk")"), "patch file \"/p/x.zip\\u0000junk\""},
      {replaced(fc, R"(1.zip")", R"([1].zip")"), "patch file \"/p/[1].zip\""},
      {replaced(fcJson("11.1.1.7", {{"1", "", ""}}), R"("home":{"_value":"/fmw"},"patch")",
                R"("home":{"_value":"/fmw\u0000"},"patch")"),
       "home \"/fmw\\u0000\""},
  };
  for (const auto& [text, message] : cases) {
    fake.calls.clear();
    EXPECT_EQ(run(text), 255) << message;
    EXPECT_TRUE(toolCalls().empty()) << message;
    // No "rm" echoed means env.sh was not deleted either.
    EXPECT_EQ(stdoutText.find("[ rm"), std::string::npos) << message;
    EXPECT_NE(stdoutText.find("Refusing to change anything: " + message + " is unsafe"), std::string::npos)
        << stdoutText;
  }
}

// A server name with path separators is refused even without control characters.
TEST_F(ApplyTest, ServerNamesToCleanMustBePlainComponents) {
  std::string fc = fcJson("12.2.1.3.0", {{"1", "", ""}},
                          R"("zqj.wls.AdminServer-1":{"properties":{"name":{"_value":"../../etc"}}},)");
  fc.replace(fc.find(R"("isSpb")"), 0, R"("clearTmp":{"_value":"true"},)");
  EXPECT_EQ(run(fc), 255);
  EXPECT_TRUE(toolCalls().empty());
  EXPECT_NE(stdoutText.find("server name \"../../etc\""), std::string::npos);
}

}  // namespace
}  // namespace action
