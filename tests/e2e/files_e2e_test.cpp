// What could hold a run of either program without end: fc.json that is no regular file, and a tool
// that leaves a process behind holding its output open.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>

#include "core/fifo_testing.h"
#include "tests/e2e/harness.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// A node template of a platform model or a runsheet, keyed by its id.
std::string nodeTemplate(const std::string& id, const std::string& name, const std::string& type,
                         const std::string& rest) {
  return "\"" + id + "\":{\"id\":\"" + id + "\",\"name\":\"" + name + "\",\"type\":\"" + type +
         "\"," + rest + "}";
}

class HoldUpTest : public ::testing::TestWithParam<std::string> {
 protected:
  TempDir scratch{"files"};
  fs::path work = scratch.path() / "work";
  OracleHome home{scratch.path() / "fmw"};
  const PatchJson removed{
      .id = "A", .ensure = "absent", .file = (scratch.path() / "A.zip").string(), .isSpb = "false"};

  void SetUp() override { fs::create_directories(work); }

  // The properties of Fusion Middleware or a product in its home, with the patch list if given.
  std::string properties(const std::string& patches = "") const {
    return "\"properties\":{\"home\":" + vobj(home.path().string()) +
           ",\"version\":" + vobj("12.2.1.3.0") + (patches.empty() ? "" : ",\"patch\":" + patches) +
           "}";
  }

  // One product whose only patch is to be removed: the run rolls it back only when the inventory
  // that it read lists it.
  void writeModel() const {
    const std::string domain = vobj((scratch.path() / "domain").string());
    const std::string domainHomes = "\"properties\":{\"domainAserverHome\":" + domain +
                                    ",\"domainMserverHome\":" + domain + "}";
    WriteText(work / "fc.json",
              "{\"data\":{\"nodeTemplates\":{" +
                  nodeTemplate("zqj.wls.Fmw-1", "Fusion Middleware", "zqj.wls.Fmw", properties()) +
                  "," + nodeTemplate("zqj.wls.Domain-1", "domain", "zqj.wls.Domain", domainHomes) +
                  "," +
                  nodeTemplate("zqj.def.Product-soa", "soa", "zqj.def.Product",
                               properties(patchList({removed}))) +
                  "}}}");
    home.SetInventory({"A"});
  }

  // The runsheet of that model: the removal, under Fusion Middleware. The SPARC edition writes
  // five keys of each patch.
  std::string runsheet() const {
    const std::string patches = patchList({removed}, GetParam() == "apply");
    return "{\"data\":{\"nodeTemplates\":{" +
           nodeTemplate("zqj.wls.Fmw-1", "Fusion Middleware", "zqj.wls.Fmw",
                        properties(patches) + ",\"requirements\":{},\"capabilities\":{}") +
           "}}}";
  }

  Outcome run() { return RunProgram(Program(GetParam()), {}, work); }
};

TEST_P(HoldUpTest, PlatformModelThatIsANamedPipeIsRefusedAtOnce) {
  const fs::path fc = work / "fc.json";
  ASSERT_EQ(::mkfifo(fc.c_str(), 0600), 0);
  core::testing::FifoUnblocker unblocker(fc, std::chrono::seconds(20));
  const auto started = Clock::now();
  Outcome outcome = run();
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(outcome.status, 255);
  EXPECT_NE(
      outcome.out.find("Error reading file: read fc.json: is a named pipe, not a regular file"),
      std::string::npos)
      << outcome.out;
}

TEST_P(HoldUpTest, ProcessLeftBehindByTheInventoryListingDoesNotHoldTheRun) {
  writeModel();
  // The process left behind holds only the pipes through which the program reads OPatch, not
  // this test's output, so nothing else waits for it; it is ended here all the same.
  WriteText(home.path() / "OPatch" / "linger", "30");
  const auto started = Clock::now();
  Outcome outcome = run();
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(15));
  ::kill(std::stoi(ReadText(home.path() / "OPatch" / "lingering")), SIGTERM);
  EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  ASSERT_EQ(home.Calls().size(), 2u);
  EXPECT_NE(home.Calls()[1].find("\trollback\t-id\tA\t-silent"), std::string::npos)
      << home.Calls()[1];
  EXPECT_TRUE(home.Inventory().empty());
  EXPECT_EQ(ReadText(work / "output.json"), runsheet());
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, HoldUpTest, ::testing::Values("vorq-patch-agent", "apply"),
                         [](const auto& info) {
                           return info.param == "apply" ? "Sparc" : "Agent";
                         });

}  // namespace
}  // namespace e2e
