// The patch agent on a Fusion Middleware 11 home: the WebLogic product through Smart Update,
// every other product through OPatch, each product home inventoried once per run.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/json.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/smart_update.h"

namespace e2e {
namespace {

// Fixture with a Smart Update middleware home that holds wlserver_10.3, and an OPatch home
// Oracle_SOA1 beside it. SetUp creates the work, archives and wlserver directories before any test
// writes there.
class AgentElevenTest : public ::testing::Test {
 protected:
  TempDir scratch{"agent11"};
  fs::path work = scratch.path() / "work";
  fs::path archives = scratch.path() / "archives";
  SmartUpdateHome fmw{scratch.path() / "mw"};
  fs::path wls = fmw.path() / "wlserver_10.3";
  OracleHome soa{fmw.path() / "Oracle_SOA1"};

  void SetUp() override {
    fs::create_directories(work);
    fs::create_directories(archives);
    fs::create_directories(wls);
  }

  PatchJson smartUpdatePatch(const std::string& id, const std::string& ensure,
                             const std::string& prereqs = "") {
    // The zip is built for Smart Update with the id and the same number that the inventory lines
    // below carry.
    fs::path zip = archives / (id + ".zip");
    MakeSmartUpdateZip(zip, id, "9322540");
    return {id, ensure, prereqs, zip.string()};
  }

  PatchJson opatchPatch(const std::string& id, const std::string& ensure) {
    fs::path zip = archives / (id + ".zip");
    // Builds an OPatch archive: a directory named after the id that holds an inventory.xml.
    MakeZip(zip, {{id + "/etc/config/inventory.xml", "<patch/>"}});
    return {id, ensure, "", zip.string()};
  }

  std::string product(const std::string& name, const fs::path& home,
                      const std::vector<PatchJson>& patches) {
    const std::string id = "zqj.def.Product-" + name;
    return "\"" + id + "\":{\"id\":\"" + id + "\",\"name\":\"" + name +
           "\",\"type\":\"zqj.def.Product\",\"properties\":{\"home\":" + vobj(home.string()) +
           ",\"version\":" + vobj("10.3.6.0") + ",\"patch\":" + patchList(patches) + "}}";
  }

  void writeModel(const std::vector<PatchJson>& weblogic,
                  const std::vector<PatchJson>& soaPatches) {
    // Both products share the domain path; the weblogic product's home is wlserver_10.3 inside the
    // middleware home.
    WriteText(
        work / "fc.json",
        "{\"data\":{\"nodeTemplates\":{"
        "\"zqj.wls.Fmw-1\":{\"id\":\"zqj.wls.Fmw-1\",\"name\":\"fmw\",\"type\":\"zqj.wls.Fmw\","
        "\"properties\":{\"home\":" +
            vobj(fmw.path().string()) + ",\"version\":" + vobj("11.1.1.7.0") +
            "}},"
            "\"zqj.wls.Domain-1\":{\"properties\":{\"domainAserverHome\":" +
            vobj((scratch.path() / "domain").string()) +
            ",\"domainMserverHome\":" + vobj((scratch.path() / "domain").string()) + "}}," +
            product("weblogic", wls, weblogic) + "," + product("soa", soa.path(), soaPatches) +
            "}}}");
  }

  Outcome agent() { return RunProgram(Program("vorq-patch-agent"), {}, work); }

  // Field `field` of each tab-separated call line (field 0 is the working directory).
  static std::vector<std::string> operations(const std::vector<std::string>& calls, size_t field) {
    std::vector<std::string> ops;
    for (const std::string& call : calls) {
      std::vector<std::string> parts;
      // Splits on tabs. The last piece runs from the final tab to the end, because substr with
      // npos takes the rest. For "dir\t-view\tx", field 1 is -view; a missing field gives an empty
      // string.
      for (size_t start = 0, tab;; start = tab + 1) {
        tab = call.find('\t', start);
        parts.push_back(call.substr(start, tab - start));
        if (tab == std::string::npos) break;
      }
      ops.push_back(parts.size() > field ? parts[field] : "");
    }
    return ops;
  }
};

TEST_F(AgentElevenTest, WeblogicThroughSmartUpdateOthersThroughOPatchEachHomeReadOnce) {
  // WOLD is installed and to be removed, WKEEP is installed and kept, and WNEW is new; SBASE is
  // installed on the soa home and SNEW is new.
  fmw.SetInventory(wls, {"WOLD 9322540", "WKEEP"});
  soa.SetInventory({"SBASE"});
  // WNEW names SBASE of a product visited before it: the runsheet builder needs a second attempt.
  writeModel({smartUpdatePatch("WOLD", "absent"), smartUpdatePatch("WKEEP", "present"),
              smartUpdatePatch("WNEW", "present", "SBASE")},
             {opatchPatch("SBASE", "present"), opatchPatch("SNEW", "present")});

  Outcome run = agent();
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string bsuDir = fmw.BsuDir().string();
  const std::vector<std::string> bsuCalls = fmw.Calls();
  ASSERT_EQ(bsuCalls.size(), 3u) << run.out;
  // Smart Update is called three times: one view of applied patches, one remove of WOLD and one
  // install of WNEW from cache_dir, each for the wlserver product directory.
  EXPECT_EQ(bsuCalls[0], bsuDir + "\t-view\t-status=applied\t-verbose\t-prod_dir=" + wls.string());
  EXPECT_EQ(bsuCalls[1], bsuDir + "\t-remove\t-patchlist=WOLD\t-prod_dir=" + wls.string());
  EXPECT_EQ(bsuCalls[2], bsuDir + "\t-install\t-patch_download_dir=" + bsuDir +
                             "/cache_dir\t-patchlist=WNEW\t-prod_dir=" + wls.string());
  // Field 2 of each soa call is the OPatch operation: one inventory read and one apply, which adds
  // SNEW.
  EXPECT_EQ(operations(soa.Calls(), 2), (std::vector<std::string>{"lsinventory", "apply"}));
  EXPECT_NE(ReadText(work / "logs" / "patch.log").find("Creating runsheet - attempt 1\n"),
            std::string::npos);

  EXPECT_EQ(fmw.Inventory(wls), (std::vector<std::string>{"WKEEP", "WNEW"}));
  EXPECT_EQ(soa.Inventory(), (std::vector<std::string>{"SBASE", "SNEW"}));
  EXPECT_TRUE(fs::exists(fmw.BsuDir() / "cache_dir" / "WNEW.jar")) << "unzipped for Smart Update";
  // The bsu directory is passed as $1 and shifted away, and the remaining arguments go as "$@", so
  // the shell parses none of them; sh fills $0.
  EXPECT_NE(
      run.out.find("Vorq (patch agent): Executing command [ /bin/sh -c cd -- \"$1\" || exit 1; "
                   "shift; exec ./bsu.sh \"$@\" sh " +
                   bsuDir + " -install"),
      std::string::npos)
      << run.out;

  core::json::Value output = core::json::Parse(ReadText(work / "output.json"));
  const core::json::Value& entries = output["data"]["nodeTemplates"];
  // The output holds the two products, each with its home and two patches.
  ASSERT_EQ(entries.size(), 2u) << output.dump();
  EXPECT_EQ(entries["zqj.def.Product-weblogic"]["properties"]["home"]["_value"], wls.string());
  EXPECT_EQ(entries["zqj.def.Product-weblogic"]["properties"]["patch"].size(), 2u);
  EXPECT_EQ(entries["zqj.def.Product-soa"]["properties"]["home"]["_value"], soa.path().string());
  EXPECT_EQ(entries["zqj.def.Product-soa"]["properties"]["patch"].size(), 2u);

  // A second run over the resulting inventories only reads them.
  Outcome again = agent();
  ASSERT_EQ(again.status, 0) << again.out;
  // The second run adds one view call to the three before, and one inventory read to the soa
  // calls.
  EXPECT_EQ(operations(fmw.Calls(), 1).back(), "-view");
  EXPECT_EQ(fmw.Calls().size(), 4u);
  EXPECT_EQ(operations(soa.Calls(), 2).size(), 3u);
}

TEST_F(AgentElevenTest, AFailingSmartUpdateEndsTheRun) {
  writeModel({smartUpdatePatch("WNEW", "present")}, {});
  // FailOn makes the fake bsu.sh fail the install with status 1 and a message on stderr.
  fmw.FailOn("install");
  Outcome run = agent();
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.out.find("Vorq (patch agent): Error returned from Oracle command line interface.\n"
                         "exit status 1\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.err.find("bsu.sh: simulated failure of -install"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(work / "output.json"));
}

// Both node templates once went into one runsheet entry: B was applied to the first home, and the
// second home was never inventoried.
TEST_F(AgentElevenTest, OneProductIdWithTwoHomesIsRefusedBeforeAnyChange) {
  OracleHome soa2{fmw.path() / "Oracle_SOA2"};
  std::string second = product("soa", soa2.path(), {opatchPatch("B", "present")});
  // The key is renamed but the inner id stays zqj.def.Product-soa, so two templates give one
  // product id with different homes.
  second.replace(0, second.find(':'), "\"zqj.def.Product-soa-2\"");
  writeModel({}, {opatchPatch("A", "present")});
  std::string fc = ReadText(work / "fc.json");
  // Inserting before the last three braces places the entry inside nodeTemplates.
  WriteText(work / "fc.json", fc.insert(fc.size() - 3, "," + second));
  Outcome run = agent();
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.out.find("Vorq (patch agent): Refusing to change anything: the product node templates with id "
                         "\"zqj.def.Product-soa\" name two homes, \"" +
                         soa.path().string() + "\" and \"" + soa2.path().string() + "\"\n"),
            std::string::npos)
      << run.out;
  // The first soa home is only inventoried, and the second is never called.
  EXPECT_EQ(operations(soa.Calls(), 2), std::vector<std::string>{"lsinventory"});
  EXPECT_TRUE(soa2.Calls().empty());
  EXPECT_FALSE(fs::exists(work / "output.json"));
}

}  // namespace
}  // namespace e2e
