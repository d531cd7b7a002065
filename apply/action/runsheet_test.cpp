/*
 * Tests BuildRunsheet on models written as JSON by ModelBuilder and decoded by the real model
 * decoder, with a FakeRunner that supplies installed ids per home and records the calls made. Each
 * test checks which inventories were read and in what order, which entries the runsheet holds, and
 * which patches stand there with what state. Other tests check that an unsafe home, a product with
 * two homes or a product that fails to decode ends the run, and that nothing further is read.
 */
#include "apply/action/runsheet.h"

#include <gtest/gtest.h>

#include "apply/action/fake_runner.h"
#include "core/exit.h"
#include "core/testing.h"

namespace action {
namespace {

using core::json::Value;

// prereqs is the raw prerequisite string stored as prereqPatchIds.
struct PatchSpec {
  std::string id, ensure, prereqs;
};

Value patchJson(const PatchSpec& p) {
  // Each field is wrapped in an object under _value, the shape the decoder reads; file follows
  // from the id, so id A gives /p/A.zip.
  return {{"vorqId", {{"_value", p.id}}}, {"ensure", {{"_value", p.ensure}}},
          {"prereqPatchIds", {{"_value", p.prereqs}}}, {"file", {{"_value", "/p/" + p.id + ".zip"}}}};
}

class ModelBuilder {
 public:
  // The FMW node template always sits under key zqj.wls.Fmw-1, and its version decides the version
  // class of the whole build.
  ModelBuilder(const std::string& fmwHome, const std::string& version) {
    nodeTemplates_["zqj.wls.Fmw-1"] = {{"id", "zqj.wls.Fmw-1"}, {"name", "fmw"}, {"type", "zqj.wls.Fmw"},
                                       {"properties", {{"home", {{"_value", fmwHome}}}, {"version", {{"_value", version}}}}}};
  }
  ModelBuilder& product(const std::string& name, const std::string& home, const std::vector<PatchSpec>& patches,
                        const std::string& type = "zqj.def.Product") {
    // Key and id are both zqj.def.Product- plus name, so a second call with the same name replaces
    // the first.
    return productUnder("zqj.def.Product-" + name, name, home, patches, type);
  }
  // A product stored under a key of its own, so that two may share one id.
  ModelBuilder& productUnder(const std::string& key, const std::string& name, const std::string& home,
                             const std::vector<PatchSpec>& patches, const std::string& type = "zqj.def.Product") {
    Value list = Value::array();
    for (const PatchSpec& p : patches) list.push_back(patchJson(p));
    // Key and id may differ here; version is always v- plus name, which the 11 test reads back
    // from its entry.
    nodeTemplates_[key] = {
        {"id", "zqj.def.Product-" + name}, {"name", name}, {"type", type},
        {"properties", {{"home", {{"_value", home}}}, {"version", {{"_value", "v-" + name}}}, {"patch", list}}}};
    return *this;
  }
  // Stores any JSON value under key, for node templates the builder's own shape cannot express.
  ModelBuilder& raw(const std::string& key, Value nodeTemplate) {
    nodeTemplates_[key] = std::move(nodeTemplate);
    return *this;
  }
  model::Model build() const {
    Value doc = {{"data", {{"nodeTemplates", nodeTemplates_}}}};
    // Goes through JSON text and the real decoder, keeping only the decoded record.
    return model::DecodePlatformModel(core::json::Dump(doc)).record;
  }

 private:
  Value nodeTemplates_ = Value::object();
};

struct Built {
  Runsheet runsheet;
  std::vector<std::string> calls;
};

Built build(const model::Model& m, FakeRunner& fake) {
  // The scoped runner is set before BuildRunsheet, so the build's Introspect calls land in
  // fake.calls.
  ScopedActionRunner scoped(&fake);
  const model::InputNodeTemplate& fmw = m.Data.NodeTemplates.at("zqj.wls.Fmw-1");
  // The FMW definition is decoded from the FMW node template's own properties.
  Built built{BuildRunsheet(fmw, model::LoadProductFromRawJSON(fmw.Properties).record, m), {}};
  // Copied after the build, so it holds every Introspect call in the order made.
  built.calls = fake.calls;
  return built;
}

std::vector<std::string> idsAndStates(const model::OutputNodeTemplate& entry) {
  std::vector<std::string> out;
  // Ensure is shown as given, so a patch with no state appears as "new:".
  for (const model::Patch& p : entry.Properties.Patches) out.push_back(p.ID.Value + ":" + p.Ensure.Value);
  return out;
}

// One read of /fmw, with empty FMW home and node template id (hence the blanks in the call
// string), serves both products. inst-present and missing-absent need nothing. new-reapplied is
// not installed and so becomes present. Absent-cased is not "absent" and is put on. Everything
// goes into the single FMW entry in product-then-patch order.
TEST(Runsheet, TwelveHomeOneInventoryAndOneEntry) {
  FakeRunner fake;
  fake.installedByHome["/fmw"] = {"inst-present", "inst-absent", "inst-reapplied"};
  model::Model m = ModelBuilder("/fmw", "12.2.1.3.0")
                       .product("soa", "/fmw", {{"inst-present", "present", ""}, {"inst-absent", "absent", ""},
                                                {"new", "", ""}, {"missing-absent", "absent", ""}})
                       .product("wls", "/fmw", {{"inst-reapplied", "reapplied", ""}, {"new-reapplied", "reapplied", ""},
                                                {"Absent-cased", "Absent", ""}})
                       .build();
  Built b = build(m, fake);
  EXPECT_EQ(b.calls, std::vector<std::string>{"Introspect /fmw   12.2.1.3.0"});
  ASSERT_EQ(b.runsheet.output.Data.NodeTemplates.size(), 1u);
  const model::OutputNodeTemplate& entry = b.runsheet.output.Data.NodeTemplates.at("zqj.wls.Fmw-1");
  EXPECT_EQ(entry.Name, "fmw");
  EXPECT_EQ(entry.Properties.Home.Value, "/fmw");
  EXPECT_EQ(idsAndStates(entry), (std::vector<std::string>{"inst-absent:absent", "new:", "inst-reapplied:reapplied",
                                                          "new-reapplied:present", "Absent-cased:Absent"}));
}

// b-second's B queues A2, which the same product lists next, so A2 is taken in that scan;
// weblogic's C queues A0, which z-last supplies later in the same pass. Each product's home is
// read once, in visit order.
TEST(Runsheet, ElevenHomeEntryPerProductAndEachInventoryReadOnce) {
  FakeRunner fake;
  fake.installedByHome["/wls"] = {"W1"};
  // B's prerequisite A stands in a product visited earlier, so a second attempt is needed.
  model::Model m = ModelBuilder("/mw", "11.1.1.7")
                       .product("a-first", "/a", {{"A", "", ""}})
                       .product("b-second", "/b", {{"B", "", "A2"}, {"A2", "", ""}})
                       .product("weblogic", "/wls", {{"W1", "absent", ""}, {"C", "", "A0"}})
                       .product("z-last", "/z", {{"A0", "", ""}})
                       .build();
  Built b = build(m, fake);
  EXPECT_EQ(b.calls, (std::vector<std::string>{"Introspect /a /mw zqj.def.Product-a-first 11.1.1.7",
                                               "Introspect /b /mw zqj.def.Product-b-second 11.1.1.7",
                                               "Introspect /wls /mw zqj.def.Product-weblogic 11.1.1.7",
                                               "Introspect /z /mw zqj.def.Product-z-last 11.1.1.7"}));
  const auto& entries = b.runsheet.output.Data.NodeTemplates;
  // One entry per product, each carrying the product's own home and version rather than the FMW's.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries.at("zqj.def.Product-weblogic").Properties.Home.Value, "/wls");
  EXPECT_EQ(entries.at("zqj.def.Product-weblogic").Properties.Version.Value, "v-weblogic");
  EXPECT_EQ(idsAndStates(entries.at("zqj.def.Product-weblogic")), (std::vector<std::string>{"W1:absent", "C:"}));
  EXPECT_EQ(idsAndStates(entries.at("zqj.def.Product-b-second")), (std::vector<std::string>{"B:", "A2:"}));
}

// None of these versions reads an inventory or places an entry.
TEST(Runsheet, OtherVersionsReadNothingAndStayEmpty) {
  for (const char* version : {"10.3.6", "12", ""}) {
    FakeRunner fake;
    Built b = build(ModelBuilder("/fmw", version).product("soa", "/fmw", {{"1", "", ""}}).build(), fake);
    EXPECT_TRUE(b.calls.empty()) << version;
    EXPECT_TRUE(b.runsheet.output.Data.NodeTemplates.empty()) << version;
  }
}

// The rcu, cluster and ant node templates hold properties that are not a product's, yet the build
// succeeds with soa's one patch. The broken product is decoded, and its numeric home ends the run.
TEST(Runsheet, SkippedAndForeignNodeTemplatesAreNeverDecoded) {
  Value broken = {{"id", "x"}, {"name", "x"}, {"type", "zqj.def.Product"}, {"properties", {{"home", 12}}}};
  model::Model m = ModelBuilder("/fmw", "12.2.1.3.0")
                       .raw("zqj.def.Product-rcu", {{"id", "zqj.def.Product-rcu"}, {"type", "zqj.def.Product"}, {"properties", 5}})
                       .raw("cluster", {{"id", "c"}, {"type", "zqj.wls.Cluster"}, {"properties", {{"home", 12}}}})
                       .raw("ant", {{"id", "a"}, {"name", "ant"}, {"type", "zqj.def.Product"}, {"properties", 5}})
                       .product("soa", "/fmw", {{"1", "", ""}})
                       .build();
  FakeRunner fake;
  EXPECT_EQ(build(m, fake).runsheet.output.Data.NodeTemplates.at("zqj.wls.Fmw-1").Properties.Patches.size(), 1u);
  model::Model bad = ModelBuilder("/fmw", "12.2.1.3.0").raw("p", broken).build();
  FakeRunner fake2;
  EXPECT_THROW(build(bad, fake2), core::Exit);
}

// Pass 0: BASE is installed and present, so it needs nothing, and TOP queues BASE. Pass 1: BASE is
// outstanding, so it is added and marked installed, while TOP is already on the runsheet. That is
// why TOP precedes BASE.
TEST(Runsheet, InstalledPrerequisiteIsListedForOrderingOnly) {
  FakeRunner fake;
  fake.installedByHome["/fmw"] = {"BASE"};
  model::Model m = ModelBuilder("/fmw", "12.2.1.3.0")
                       .product("soa", "/fmw", {{"BASE", "present", ""}, {"TOP", "", "BASE"}})
                       .build();
  Built b = build(m, fake);
  EXPECT_EQ(idsAndStates(b.runsheet.output.Data.NodeTemplates.at("zqj.wls.Fmw-1")),
            (std::vector<std::string>{"TOP:", "BASE:present"}));
  EXPECT_EQ(b.runsheet.installedPrerequisites, std::unordered_set<std::string>{"BASE"});
}

// In b, S is already placed under a and is skipped. T's prerequisites are listed by no product and
// stay outstanding through every pass, yet T is still placed.
TEST(Runsheet, SharedIdGoesToTheFirstProductAndUnknownPrerequisitesDoNotFail) {
  FakeRunner fake;
  model::Model m = ModelBuilder("/mw", "11.1.1.7")
                       .product("a", "/a", {{"S", "", ""}})
                       .product("b", "/b", {{"S", "", ""}, {"T", "", "nowhere,,x"}})
                       .build();
  Built b = build(m, fake);
  const auto& entries = b.runsheet.output.Data.NodeTemplates;
  EXPECT_EQ(idsAndStates(entries.at("zqj.def.Product-a")), std::vector<std::string>{"S:"});
  EXPECT_EQ(idsAndStates(entries.at("zqj.def.Product-b")), std::vector<std::string>{"T:"});
}

// Both node templates carry id zqj.def.Product-soa; /soa1 is read, and recording /soa2 ends the
// run before it is introspected.
TEST(Runsheet, OneIdWithTwoHomesIsRefusedBeforeTheSecondHomeIsRead) {
  FakeRunner fake;
  model::Model m = ModelBuilder("/mw", "11.1.1.7")
                       .productUnder("a", "soa", "/soa1", {{"A", "", ""}})
                       .productUnder("b", "soa", "/soa2", {{"B", "", ""}})
                       .build();
  EXPECT_EQ(core::testing::ExpectExit(255, [&] { build(m, fake); }),
            "Vorq (patch agent): Refusing to change anything: the product node templates with id "
            "\"zqj.def.Product-soa\" name two homes, \"/soa1\" and \"/soa2\"\n");
  EXPECT_EQ(fake.calls, std::vector<std::string>{"Introspect /soa1 /mw zqj.def.Product-soa 11.1.1.7"});
}

// Same id and same home, so one inventory read and one entry holding both products' patches in
// visit order; X is installed and wanted absent.
TEST(Runsheet, OneIdWithOneHomeSharesTheEntryAndTheInventory) {
  FakeRunner fake;
  fake.installedByHome["/soa"] = {"X"};
  model::Model m = ModelBuilder("/mw", "11.1.1.7")
                       .productUnder("a", "soa", "/soa", {{"A", "", ""}})
                       .productUnder("b", "soa", "/soa", {{"B", "", ""}, {"X", "absent", ""}})
                       .build();
  Built b = build(m, fake);
  EXPECT_EQ(b.calls, std::vector<std::string>{"Introspect /soa /mw zqj.def.Product-soa 11.1.1.7"});
  ASSERT_EQ(b.runsheet.output.Data.NodeTemplates.size(), 1u);
  EXPECT_EQ(idsAndStates(b.runsheet.output.Data.NodeTemplates.at("zqj.def.Product-soa")),
            (std::vector<std::string>{"A:", "B:", "X:absent"}));
}

// osb and soa share the OPatch read of /shared, while weblogic reads it again through Smart
// Update.
TEST(Runsheet, OneHomeIsReadOncePerPatchTool) {
  FakeRunner fake;
  fake.installedByHome["/shared"] = {"W"};
  model::Model m = ModelBuilder("/mw", "11.1.1.7")
                       .product("osb", "/shared", {{"O", "", ""}})
                       .product("soa", "/shared", {{"S", "", ""}})
                       .product("weblogic", "/shared", {{"W", "absent", ""}})
                       .build();
  EXPECT_EQ(build(m, fake).calls,
            (std::vector<std::string>{"Introspect /shared /mw zqj.def.Product-osb 11.1.1.7",
                                      "Introspect /shared /mw zqj.def.Product-weblogic 11.1.1.7"}));
}

// Each case puts a NUL or newline into the FMW home or a product home; the run ends before any
// Introspect call. The s suffix keeps the embedded NUL inside the string.
TEST(Runsheet, NoInventoryIsReadFromAHomeHoldingAControlCharacter) {
  using namespace std::string_literals;
  const std::pair<model::Model, std::string> cases[] = {
      {ModelBuilder("/usr/bin/touch\0"s, "12.2.1.3.0").product("soa", "/soa", {{"A", "", ""}}).build(),
       "home \"/usr/bin/touch\\u0000\""},
      {ModelBuilder("/mw", "11.1.1.7").product("soa", "/soa\0/x"s, {{"A", "", ""}}).build(),
       "home \"/soa\\u0000/x\""},
      {ModelBuilder("/mw\n"s, "11.1.1.7").product("soa", "/soa", {{"A", "", ""}}).build(),
       "Fusion Middleware home \"/mw\\u000a\""},
  };
  for (const auto& [m, what] : cases) {
    FakeRunner fake;
    EXPECT_EQ(core::testing::ExpectExit(255, [&] { build(m, fake); }),
              "Vorq (patch agent): Refusing to change anything: " + what +
                  " is unsafe (it contains control characters)\n");
    EXPECT_TRUE(fake.calls.empty()) << what;
  }
}

}  // namespace
}  // namespace action
