/*
 * Tests BuildRunsheet with a fake Runner whose Introspect records each call's four arguments
 * joined by '|' and answers from a table keyed by home. Each test can then check exactly which
 * homes were read and with what. The fixture builds the input model from small JSON product
 * templates plus one fmw node template, and points the global runner at the fake. The log goes to
 * a temporary file that logText reads back. TearDown resets runner, Verbose and the log output, so
 * no test leaks state into the next.
 */
#include "sparc-edition/runsheet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "core/testing.h"
#include "core/log.h"
#include "sparc-edition/apply_run.h"
#include "sparc-edition/runner.h"

namespace sparc {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class InventoryRunner : public Runner {
 public:
  // A home with no entry answers with no ids, because operator[] inserts an empty list.
  std::map<std::string, std::vector<std::string>> installedByHome;
  std::vector<std::string> introspections;

  void Cleanup(const std::string&) override {}
  bool Exists(const std::string&, const std::string&) override { return false; }
  std::vector<std::string> Introspect(const std::string& home, const std::string& fmw_home,
                                      const std::string& nodeTemplateID,
                                      const std::string& version) override {
    introspections.push_back(home + "|" + fmw_home + "|" + nodeTemplateID + "|" + version);
    return installedByHome[home];
  }
  void Rollback(const std::string&, const std::string&, const std::string&, const std::string&,
                const std::string&) override {}
  void Run(const std::string&, const std::string&, const std::string&, const std::string&,
           const std::string&) override {}
  void Unzip(const std::string&, const std::string&, const std::string&, const std::string&,
             const std::string&) override {}
};

std::string vobj(const std::string& value) { return "{\"_value\":\"" + value + "\"}"; }

// Only the id and ensure keys are written; the other patch fields decode as empty.
std::string patch(const std::string& id, const std::string& ensure) {
  return "{\"vorqId\":" + vobj(id) + ",\"ensure\":" + vobj(ensure) + "}";
}

// The id is "zqj.def.Product-<name>" and the version is "v-<name>", so tests can tell which
// product an entry's header came from.
model::InputNodeTemplate product(const std::string& name, const std::string& home,
                                 const std::vector<std::string>& patches) {
  std::string list;
  // A comma goes before every element but the first.
  for (const std::string& p : patches) list += (list.empty() ? "" : ",") + p;
  return {"zqj.def.Product-" + name, name, "zqj.def.Product",
          core::json::Parse("{\"home\":" + vobj(home) + ",\"version\":" + vobj("v-" + name) +
                            ",\"patch\":[" + list + "]}")};
}

class SparcRunsheet : public ::testing::Test {
 protected:
  void SetUp() override {
    runner = &inventory;
    core::log::SetOutput(logFile);
    core::log::SetDateTimePrefix(false);
  }
  void TearDown() override {
    runner = nullptr;
    Verbose = false;
    core::log::SetOutput(nullptr);
    std::fclose(logFile);
  }

  model::OutputModel build(const std::string& version,
                           const std::vector<model::InputNodeTemplate>& products) {
    model::Model input;
    // The fmw template carries no properties; BuildRunsheet takes its home and version from
    // fmwDefinition instead.
    fmw = {"zqj.wls.Fmw-1", "fmw", "zqj.wls.Fmw", std::nullopt};
    input.Data.NodeTemplates[fmw.ID] = fmw;
    for (const model::InputNodeTemplate& p : products) {
      // Node templates that share an id are stored under keys of their own.
      std::string key = p.ID;
      while (input.Data.NodeTemplates.contains(key)) key += "+";
      // Appending '+' keeps templates that share an id as separate map entries, in the order they
      // were given.
      input.Data.NodeTemplates[key] = p;
    }
    model::Product fmwDefinition;
    fmwDefinition.Home.Value = fmwHome;
    fmwDefinition.Version.Value = version;
    return BuildRunsheet(fmw, fmwDefinition, input);
  }

  // Flushes pending writes and rewinds, so the returned text is everything logged since SetUp.
  std::string logText() {
    std::fflush(logFile);
    std::rewind(logFile);
    std::string text;
    for (int c; (c = std::fgetc(logFile)) != EOF;) text += static_cast<char>(c);
    return text;
  }

  static std::vector<std::string> idsAndStates(const model::OutputNodeTemplate& entry) {
    std::vector<std::string> out;
    for (const model::Patch& p : entry.Properties.Patches)
      out.push_back(p.ID.Value + ":" + p.Ensure.Value);
    return out;
  }

  InventoryRunner inventory;
  model::InputNodeTemplate fmw;
  std::string fmwHome = "/mw";
  // Each test gets its own temporary file, closed in TearDown after the log output is detached
  // from it.
  std::FILE* logFile = std::tmpfile();
};

// Trace. For soa, KEEP is installed and present and so is skipped, NEW is added, and OLD is
// installed and absent and so is kept: 2 patches. For wls, RE is kept as reapplied, GONE is absent
// and not installed and so is dropped, and LATE is not installed and becomes present: 2 patches.
// Both land on the single fmw entry; the first creates it, the second joins it.
TEST_F(SparcRunsheet, TwelveReadsOneInventoryAndFillsOneEntry) {
  inventory.installedByHome["/mw"] = {"KEEP", "OLD", "RE"};
  Verbose = true;
  model::OutputModel runsheet = build(
      "12.2.1.3.0",
      {product("soa", "/soa", {patch("KEEP", "present"), patch("NEW", ""), patch("OLD", "absent")}),
       product("wls", "/wls",
               {patch("RE", "reapplied"), patch("GONE", "absent"), patch("LATE", "reapplied")})});
  EXPECT_THAT(inventory.introspections, ElementsAre("/mw|||12.2.1.3.0"));
  ASSERT_EQ(runsheet.Data.NodeTemplates.size(), 1u);
  const model::OutputNodeTemplate& entry = runsheet.Data.NodeTemplates.at("zqj.wls.Fmw-1");
  EXPECT_EQ(entry.Name, "fmw");
  EXPECT_EQ(entry.Properties.Home.Value, "/mw");
  EXPECT_THAT(idsAndStates(entry),
              ElementsAre("NEW:", "OLD:absent", "RE:reapplied", "LATE:present"));
  const std::string log = logText();
  for (const char* line :
       {"Checking for patch KEEP\nChecking for patch NEW\nNeed to add patch NEW\n",
        "Need to remove or reapply patch OLD\nCatalog patches = 2\nAdded node template "
        "zqj.wls.Fmw-1\n",
        "Setting desired state of 'reapplied' to 'present' as it is not yet applied for LATE\n",
        "Catalog patches = 2\nAdded patches to existing node template\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// soa's home lists S1, so only S2 is needed. weblogic's home lists nothing, so W1 is added. nohome
// is never inventoried. empty is skipped before its inventory, leaving two reads and three
// entries.
TEST_F(SparcRunsheet, ElevenReadsEachProductHomeAndGivesEachItsEntry) {
  inventory.installedByHome["/soa"] = {"S1"};
  model::OutputModel runsheet =
      build("11.1.1.7",
            {product("soa", "/soa", {patch("S1", "present"), patch("S2", "")}),
             product("weblogic", "/wls", {patch("W1", "present")}),
             product("nohome", "", {patch("S1", "present")}), product("empty", "/empty", {})});
  EXPECT_THAT(inventory.introspections, ElementsAre("/soa|/mw|zqj.def.Product-soa|11.1.1.7",
                                                    "/wls|/mw|zqj.def.Product-weblogic|11.1.1.7"));
  ASSERT_EQ(runsheet.Data.NodeTemplates.size(), 3u);
  const model::OutputNodeTemplate& soa = runsheet.Data.NodeTemplates.at("zqj.def.Product-soa");
  EXPECT_EQ(soa.Properties.Home.Value, "/soa");
  EXPECT_EQ(soa.Properties.Version.Value, "v-soa");
  EXPECT_THAT(idsAndStates(soa), ElementsAre("S2:"));
  // A product without a home has no inventory: nothing counts as installed there.
  EXPECT_THAT(idsAndStates(runsheet.Data.NodeTemplates.at("zqj.def.Product-nohome")),
              ElementsAre("S1:present"));
  // Verbose is left false here, and no line of this run goes to the log without it.
  EXPECT_EQ(logText(), "") << "without -v nothing is written";
}

// "12" is not in the Twelve class, so patches are logged as to add, yet neither branch writes an
// entry.
TEST_F(SparcRunsheet, OtherVersionsReadNoInventoryAndStayEmpty) {
  Verbose = true;
  model::OutputModel runsheet = build("12", {product("soa", "/soa", {patch("A", "")})});
  EXPECT_THAT(inventory.introspections, IsEmpty());
  EXPECT_TRUE(runsheet.Data.NodeTemplates.empty());
  EXPECT_EQ(logText(), "Checking for patch A\nNeed to add patch A\n");
}

// A product whose properties are the number 7 and a domain template give no entry and no error. A
// product with no properties at all ends the run with status 255 and the decoder's message.
TEST_F(SparcRunsheet, OnlyExaminedProductsAreDecoded) {
  model::InputNodeTemplate broken = product("rcu", "/rcu", {});
  broken.Properties = core::json::Parse("7");
  model::InputNodeTemplate other = {"zqj.wls.Domain-1", "domain", "zqj.wls.Domain",
                                    core::json::Parse("7")};
  EXPECT_TRUE(build("12.2.1.3.0", {broken, other}).Data.NodeTemplates.empty());

  model::InputNodeTemplate noProperties = product("soa", "/soa", {});
  noProperties.Properties.reset();
  try {
    build("12.2.1.3.0", {noProperties});
    FAIL() << "a product without properties ends the run";
  } catch (const core::Exit& exit) {
    EXPECT_EQ(exit.status, 255);
  }
  // The message is logged even though Verbose is off.
  EXPECT_EQ(logText(), "Unexpected parsing issue.\nunexpected end of JSON input\n");
}

// Each spelling differs from an accepted state only by case, wording or a leading space, and each
// is refused with status 255.
TEST_F(SparcRunsheet, UnknownStatesEndTheRun) {
  for (const char* state : {"Absent", "PRESENT", "removed", " absent"}) {
    EXPECT_EQ(core::testing::ExpectExit(
                  255, [&] { build("12.2.1.3.0", {product("soa", "/soa", {patch("A", state)})}); }),
              "Refusing to change anything: patch \"A\" of node template zqj.def.Product-soa has "
              "ensure \"" +
                  std::string(state) + "\"; it must be present, absent, reapplied or empty\n");
  }
}

// The second template is stored under "zqj.def.Product-soa+" but has the same id. Only /soa1 is
// read before the refusal.
TEST_F(SparcRunsheet, OneIdWithTwoHomesIsRefusedBeforeTheSecondHomeIsRead) {
  EXPECT_EQ(core::testing::ExpectExit(255,
                                      [&] {
                                        build("11.1.1.7", {product("soa", "/soa1", {patch("A", "")}),
                                                           product("soa", "/soa2", {patch("B", "")})});
                                      }),
            "Refusing to change anything: the product node templates with id "
            "\"zqj.def.Product-soa\" name two homes, \"/soa1\" and \"/soa2\"\n");
  EXPECT_THAT(inventory.introspections, ElementsAre("/soa1|/mw|zqj.def.Product-soa|11.1.1.7"));
}

// Same id and same home: the second product's patches are appended to the first product's entry,
// in input order.
TEST_F(SparcRunsheet, OneIdWithOneHomeSharesTheEntry) {
  model::OutputModel runsheet = build("11.1.1.7", {product("soa", "/soa", {patch("A", "")}),
                                                   product("soa", "/soa", {patch("B", "")})});
  ASSERT_EQ(runsheet.Data.NodeTemplates.size(), 1u);
  EXPECT_THAT(idsAndStates(runsheet.Data.NodeTemplates.at("zqj.def.Product-soa")),
              ElementsAre("A:", "B:"));
}

// Both the Eleven path (product home) and the Twelve path (fmw home) refuse a NUL before any
// inventory is read.
TEST_F(SparcRunsheet, NoInventoryIsReadFromAHomeHoldingAControlCharacter) {
  // The JSON escape gives the decoded home a NUL.
  EXPECT_EQ(core::testing::ExpectExit(255,
                                      [&] {
                                        build("11.1.1.7",
                                              {product("soa", "/soa\\u0000/x", {patch("A", "")})});
                                      }),
            "Refusing to change anything: home \"/soa\\u0000/x\" is unsafe (it contains control "
            "characters)\n");
  // The explicit length keeps the trailing NUL that a plain C string would drop.
  fmwHome = std::string("/usr/bin/touch\0", 15);
  EXPECT_EQ(core::testing::ExpectExit(
                255, [&] { build("12.2.1.3.0", {product("soa", "/soa", {patch("A", "")})}); }),
            "Refusing to change anything: home \"/usr/bin/touch\\u0000\" is unsafe (it contains "
            "control characters)\n");
  EXPECT_THAT(inventory.introspections, IsEmpty());
}

}  // namespace
}  // namespace sparc
