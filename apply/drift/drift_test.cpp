/*
 * Tests for drift::Check, MergeInto and WriteReport. A fixture writes a blueprint file into a
 * temporary directory for each process, and helper functions build fc.json-shaped and introspected
 * documents from node template text. Each test can then state both sides inline and read back the
 * compact JSON report, the error and whatever Check printed. The matching table sends many
 * provided and environment sets through Check and shrinks each report to "provided>environment"
 * pairs, using the "at" value every node template carries. The nesting tests size their input from
 * core::json::kMaxDepth, so the report lands exactly at, or just past, the depth the reader
 * accepts.
 */
#include "apply/drift/drift.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/testing.h"
#include "core/json.h"

namespace drift {
namespace {

namespace fs = std::filesystem;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// A node template in the documents' own form; `properties` is JSON text.
std::string nodeTemplate(const std::string& key, const std::string& name, const std::string& type,
                         const std::string& properties) {
  // Builds a member of a nodeTemplates object, key and body together, so callers can join several
  // with commas. The id repeats the key, and requirements and capabilities are always empty
  // objects. Example: nodeTemplate("k", "a", "t", "{}") gives
  // "k":{"id":"k","name":"a","type":"t","properties":{},...}.
  return core::json::Quote(key) + ":{\"id\":" + core::json::Quote(key) +
         ",\"name\":" + core::json::Quote(name) + ",\"type\":" + core::json::Quote(type) +
         ",\"properties\":" + properties + ",\"requirements\":{},\"capabilities\":{}}";
}

// Wraps node templates in the introspected document's shape, with nodeTemplates under
// initialVersion.serviceTemplate. The environment argument and the blueprint file both use this
// shape.
std::string introspected(const std::string& nodeTemplates) {
  return R"({"name":"x","initialVersion":{"versionNumber":"1.0.0","serviceTemplate":{"nodeTemplates":{)" +
         nodeTemplates + "}}}}";
}

// Wraps node templates in the fc.json shape, with nodeTemplates under data. With an empty
// argument, the document has no node templates.
std::string platformModel(const std::string& nodeTemplates) {
  return R"({"data":{"nodeTemplates":{)" + nodeTemplates + "}}}";
}

const std::string kServerKey = "zqj.wls.ManagedServer-soa_server1";
const std::string kServerType = "zqj.wls.ManagedServer";

// The provided side and the environment use the same key, name and type for this node template, so
// it pairs by key and only its properties differ.
std::string server(const std::string& properties) {
  return nodeTemplate(kServerKey, "soa_server1", kServerType, properties);
}

// Each test runs against its own blueprint file. SetUp writes a blueprint with no node templates,
// so the blueprint adds nothing to the environment unless a test calls writeBlueprint again.
class DriftTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the directory name stops test processes that run at the same time from
    // sharing or deleting each other's blueprint.
    dir_ = fs::temp_directory_path() / ("vorq-drift-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    blueprintPath_ = (dir_ / "blueprint").string();
    writeBlueprint(introspected(""));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before Check reads it.
  void writeBlueprint(const std::string& text) { std::ofstream(blueprintPath_) << text; }

  // Runs the comparison; `printed` receives what went to standard output.
  Result check(const std::string& provided, const std::string& environment,
               std::string* printed = nullptr) {
    // Check prints the types of one-sided node templates to standard output, so the output is
    // captured here. Tests can compare it, and it stays out of the test log.
    CaptureStdout();
    Result result = Check(provided, environment, blueprintPath_);
    std::string out = GetCapturedStdout();
    if (printed) *printed = out;
    // Every comparison that goes through this helper is expected to succeed. Tests that expect an
    // error call Check directly.
    EXPECT_EQ(result.error, "");
    return result;
  }

  core::json::Value report(const std::string& provided, const std::string& environment,
                           std::string* printed = nullptr) {
    // Parses the compact report. A report with no differences is the text "null", which parses to
    // a JSON null with no entries.
    return core::json::Parse(check(provided, environment, printed).drift);
  }

  fs::path dir_;
  std::string blueprintPath_;
};

// Equal values, including the ones inside the nested "ssl" group, give the literal "null" and
// print nothing.
TEST_F(DriftTest, NothingDiffersGivesNull) {
  std::string printed;
  std::string properties = R"({"listenPort":{"_value":"8001"},"ssl":{"port":{"_value":"8002"}}})";
  EXPECT_EQ(
      check(platformModel(server(properties)), introspected(server(properties)), &printed).drift,
      "null");
  EXPECT_EQ(printed, "");
}

// The differing value sits at the top level of the properties, so it appears in the entry's own
// values, and children is null because no group differs.
TEST_F(DriftTest, DifferingValueGivesOneEntry) {
  std::string printed;
  EXPECT_EQ(
      check(platformModel(server(R"({"listenPort":{"_value":"9001"}})")),
            introspected(server(R"({"listenPort":{"_value":"8001"}})")), &printed)
          .drift,
      R"([{"name":"soa_server1","type":"zqj.wls.ManagedServer","isNew":false,"children":null,)"
      R"("values":[{"key":"listenPort","providedValue":"9001","existingValue":"8001"}]}])");
  EXPECT_EQ(printed, "");
}

// Each differing value inside a group gets its own child entry, named after the node template and
// typed by the group key. The children come in key order: "enabled" before "listenPort". The equal
// "alias" is left out, and the node template's own values stay null.
TEST_F(DriftTest, DifferencesInsideGroupsBecomeChildrenTypedByTheGroup) {
  core::json::Value entries =
      report(platformModel(server(R"({"sslConfiguration":{"listenPort":{"_value":"1"},
          "enabled":{"_value":"true"},"alias":{"_value":"a"}}})")),
             introspected(server(R"({"sslConfiguration":{"listenPort":{"_value":"2"},
          "enabled":{"_value":"false"},"alias":{"_value":"a"}}})")));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["values"], nullptr);
  EXPECT_EQ(entries[0]["children"], core::json::Parse(R"([
      {"name":"soa_server1","type":"sslConfiguration","isNew":false,"children":null,
       "values":[{"key":"enabled","providedValue":"true","existingValue":"false"}]},
      {"name":"soa_server1","type":"sslConfiguration","isNew":false,"children":null,
       "values":[{"key":"listenPort","providedValue":"1","existingValue":"2"}]}])"));
}

// Each pair of values here differs, yet the report is null. The vorqId, nodeId and password values
// and the node manager credentials are skipped, at any depth. So are keys found on one side only
// and array values such as networkAccessPoint.
TEST_F(DriftTest, IdentitiesCredentialsAndOneSidedValuesAreNotCompared) {
  EXPECT_EQ(check(platformModel(server(R"({
                "vorqId":{"_value":"a"},"nodeId":{"_value":"a"},"password":{"_value":"a"},
                "nodeManager":{"nodeManagerUsername":{"_value":"a"},"nodeManagerPassword":{"_value":"a"},
                               "deeper":{"password":{"_value":"a"}}},
                "onlyProvided":{"_value":"a"},"networkAccessPoint":[{"name":{"_value":"a"}}]})")),
                  introspected(server(R"({
                "vorqId":{"_value":"b"},"nodeId":{"_value":"b"},"password":{"_value":"b"},
                "nodeManager":{"nodeManagerUsername":{"_value":"b"},"nodeManagerPassword":{"_value":"b"},
                               "deeper":{"password":{"_value":"b"}}},
                "onlyExisting":{"_value":"b"},"networkAccessPoint":[{"name":{"_value":"b"}}]})")))
                .drift,
            "null");
}

// The Product and WorkManager node templates in fc.json and the ComputeGroup in the environment
// have no counterparts. Even so, none of them is reported or printed, because their types are left
// out before matching.
TEST_F(DriftTest, TypesThatAreNeverComparedAreNeitherMatchedNorReported) {
  std::string printed;
  EXPECT_EQ(
      check(platformModel(nodeTemplate("zqj.def.Product-soa", "SOA", "zqj.def.Product",
                                       R"({"vorqId":{"_value":"soa"}})") +
                          "," +
                          nodeTemplate("zqj.wls.wm.WorkManager-a", "a", "zqj.wls.wm.WorkManager",
                                       R"({"name":{"_value":"a"}})")),
            introspected(
                nodeTemplate("zqj.infra.ComputeGroup-1", "soa", "zqj.infra.ComputeGroup", "{}")),
            &printed)
          .drift,
      "null");
  EXPECT_EQ(printed, "");
}

// Both node templates are one-sided, so each is reported whole with isNew true, and its type is
// printed in report order: the provided one first. Its values fill its own side and leave the
// other side empty. The password entries are dropped, and the array group networkAccessPoint still
// appears, as a child with null values.
TEST_F(DriftTest, OneSidedNodeTemplatesAreReportedWholeWithoutTheirSecrets) {
  std::string printed;
  core::json::Value entries =
      report(platformModel(nodeTemplate("zqj.wls.JdbcDataSource-Orders", "Orders",
                                        "zqj.wls.JdbcDataSource",
                                        R"({"jdbcDriverParams":{"url":{"_value":"jdbc:x"},
                                     "password":{"_value":"{AES}secret"}},
                                     "name":{"_value":"Orders"}})")),
             introspected(nodeTemplate("zqj.wls.Machine-m1", "m1", "zqj.wls.Machine",
                                       R"({"nodeManager":{"listenPort":{"_value":"5556"},
                                    "nodeManagerPassword":{"_value":"{AES}nm"}},
                                    "networkAccessPoint":[{"name":{"_value":"x"}}]})")),
             &printed);
  EXPECT_EQ(printed, "zqj.wls.JdbcDataSource\nzqj.wls.Machine\n");
  EXPECT_EQ(entries, core::json::Parse(R"([
      {"name":"Orders","type":"zqj.wls.JdbcDataSource","isNew":true,
       "children":[{"name":"Orders","type":"jdbcDriverParams","isNew":true,"children":null,
                    "values":[{"key":"url","providedValue":"jdbc:x","existingValue":""}]}],
       "values":[{"key":"name","providedValue":"Orders","existingValue":""}]},
      {"name":"m1","type":"zqj.wls.Machine","isNew":true,
       "children":[{"name":"m1","type":"networkAccessPoint","isNew":true,"children":null,"values":null},
                   {"name":"m1","type":"nodeManager","isNew":true,"children":null,
                    "values":[{"key":"listenPort","providedValue":"","existingValue":"5556"}]}],
       "values":null}])"));
}

// The keys differ, but both name properties hold "soa_server1", so the two pair. The entry takes
// the provided name "one" and the environment's value 2.
TEST_F(DriftTest, MatchesByNameWhenKeysDiffer) {
  std::string printed;
  core::json::Value entries = report(
      platformModel(
          nodeTemplate("zqj.wls.ManagedServer-1", "one", kServerType,
                       R"({"name":{"_value":"soa_server1"},"listenPort":{"_value":"1"}})")),
      introspected(server(R"({"name":{"_value":"soa_server1"},"listenPort":{"_value":"2"}})")),
      &printed);
  EXPECT_EQ(printed, "");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["name"], "one");
  EXPECT_EQ(entries[0]["values"][0]["existingValue"], "2");

  // Without name properties the node templates' own names decide.
  entries = report(
      platformModel(nodeTemplate("k1", "same", "zqj.wls.Cluster", R"({"a":{"_value":"1"}})")),
      introspected(nodeTemplate("k2", "same", "zqj.wls.Cluster", R"({"a":{"_value":"2"}})")));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["isNew"], false);
}

// One node template of a matching case; `nameProperty` is the JSON text of its "name" property,
// or empty for none.
struct Side {
  std::string key;
  std::string name;
  std::string nameProperty;
  // A default type shared by both sides, so that only the cases that set the type to machine test
  // type mismatches.
  std::string type = "zqj.wls.Cluster";
};

// The node templates, each with an "at" value telling which side and key it comes from.
std::string sides(const std::vector<Side>& nodeTemplates, const std::string& side) {
  std::string text;
  for (const Side& s : nodeTemplates) {
    std::string properties = R"({"at":{"_value":)" + core::json::Quote(side + s.key) + "}";
    if (!s.nameProperty.empty()) properties += R"(,"name":)" + s.nameProperty;
    text += (text.empty() ? "" : ",") + nodeTemplate(s.key, s.name, s.type, properties + "}");
  }
  return text;
}

// The pairs the report shows, in its order: "provided>environment", with "-" for no counterpart.
std::string pairs(const core::json::Value& report) {
  std::string shown;
  for (const auto& entry : report) {
    for (const auto& value : entry["values"]) {
      if (value["key"] != "at") continue;
      std::string provided = value["providedValue"], existing = value["existingValue"];
      shown += (shown.empty() ? "" : " ") + (provided.empty() ? "-" : provided.substr(2)) + ">" +
               (existing.empty() ? "-" : existing.substr(2));
    }
  }
  return shown;
}

// A provided node template first looks for the environment key equal to its own. Next it looks for
// a name property with an equal value, and only when neither side has a name property does it
// compare node template names. Types must match as well, except when the keys are equal.
TEST_F(DriftTest, CounterpartsAreFoundByKeyThenByNamePropertyThenByName) {
  const std::string machine = "zqj.wls.Machine";
  struct Case {
    std::vector<Side> provided;
    std::vector<Side> environment;
    std::string pairs;
  };
  // Each case lists the provided node templates, the environment ones, and the expected pairs.
  // Provided entries come first in key order; environment node templates left unpaired follow as
  // "->key". For example, "p>- ->e" means that p found no counterpart and e stayed one-sided.
  for (const Case& c : std::vector<Case>{
           // The same key wins, whatever the names and types.
           {{{"k", "a", R"({"_value":"x"})"}},
            {{"e", "a", R"({"_value":"x"})"}, {"k", "b", R"({"_value":"y"})", machine}},
            "k>k ->e"},
           // Name properties with equal values pair, whatever the node template names.
           {{{"p", "a", R"({"_value":"x"})"}}, {{"e", "b", R"({"_value":"x"})"}}, "p>e"},
           {{{"p", "a", R"({"_value":"x"})"}}, {{"e", "a", R"({"_value":"y"})"}}, "p>- ->e"},
           {{{"p", "a", R"({"_value":"x"})"}},
            {{"e", "a", R"({"_value":"x"})", machine}},
            "p>- ->e"},
           // Values that are not text: equal as JSON values, numbers of any kind alike.
           {{{"p", "a", R"({"_value":8001})"}}, {{"e", "b", R"({"_value":8001.0})"}}, "p>e"},
           {{{"p", "a", R"({"_value":-0.0})"}}, {{"e", "b", R"({"_value":0})"}}, "p>e"},
           {{{"p", "a", R"({"_value":9007199254740993})"}},
            {{"e", "b", R"({"_value":9007199254740992.0})"}},
            "p>e"},
           {{{"p", "a", R"({"_value":18446744073709551615})"}},
            {{"e", "b", R"({"_value":-1})"}},
            "p>e"},
           {{{"p", "a", R"({"_value":-1})"}},
            {{"e", "b", R"({"_value":18446744073709551615})"}},
            "p>e"},
           {{{"p", "a", R"({"_value":-1.0})"}},
            {{"e", "b", R"({"_value":18446744073709551615})"}},
            "p>- ->e"},
           {{{"p", "a", R"({"_value":9007199254740993})"}},
            {{"e", "b", R"({"_value":9007199254740992})"}},
            "p>- ->e"},
           {{{"p", "a", R"({"_value":1})"}}, {{"e", "b", R"({"_value":"1"})"}}, "p>- ->e"},
           {{{"p", "a", R"({"_value":1e999})"}}, {{"e", "b", R"({"_value":1e999})"}}, "p>e"},
           {{{"p", "a", R"({"_value":1e999})"}}, {{"e", "b", R"({"_value":"1e999"})"}}, "p>- ->e"},
           {{{"p", "a", R"({"_value":true})"}}, {{"e", "b", R"({"_value":true})"}}, "p>e"},
           {{{"p", "a", R"({"_value":true})"}}, {{"e", "b", R"({"_value":"true"})"}}, "p>- ->e"},
           {{{"p", "a", R"({"_value":null})"}}, {{"e", "b", R"({"_value":null})"}}, "p>e"},
           {{{"p", "a", R"({"_value":[1,{"b":2}]})"}},
            {{"e", "b", R"({"_value":[1,{"b":2}]})"}},
            "p>e"},
           {{{"p", "a", R"({"_value":[1]})"}}, {{"e", "b", R"({"_value":"[1]"})"}}, "p>- ->e"},
           // Numbers inside containers compare as they do alone, members in order.
           {{{"p", "a", R"({"_value":[1.0]})"}}, {{"e", "b", R"({"_value":[1]})"}}, "p>e"},
           {{{"p", "a", R"({"_value":{"a":1}})"}}, {{"e", "b", R"({"_value":{"a":1.0}})"}}, "p>e"},
           {{{"p", "a", R"({"_value":[[-0.0]]})"}}, {{"e", "b", R"({"_value":[[0]]})"}}, "p>e"},
           {{{"p", "a", R"({"_value":{"b":2,"a":[1e2]}})"}},
            {{"e", "b", R"({"_value":{"a":[100],"b":2.0}})"}},
            "p>e"},
           {{{"p", "a", R"({"_value":[9007199254740993]})"}},
            {{"e", "b", R"({"_value":[9007199254740992.0]})"}},
            "p>e"},
           {{{"p", "a", R"({"_value":[18446744073709551615]})"}},
            {{"e", "b", R"({"_value":[-1]})"}},
            "p>e"},
           {{{"p", "a", R"({"_value":[-1.0]})"}},
            {{"e", "b", R"({"_value":[18446744073709551615]})"}},
            "p>- ->e"},
           {{{"p", "a", R"({"_value":[-1.0]})"}}, {{"e", "b", R"({"_value":[-1]})"}}, "p>e"},
           {{{"p", "a", R"({"_value":[-9223372036854775808]})"}},
            {{"e", "b", R"({"_value":[-9223372036854775808.0]})"}},
            "p>e"},
           {{{"p", "a", R"({"_value":[-9007199254740993]})"}},
            {{"e", "b", R"({"_value":[-9007199254740992.0]})"}},
            "p>e"},
           {{{"p", "a", R"({"_value":[9223372036854775807]})"}},
            {{"e", "b", R"({"_value":[9223372036854775808.0]})"}},
            "p>e"},
           {{{"p", "a", R"({"_value":[9007199254740993]})"}},
            {{"e", "b", R"({"_value":[9007199254740992]})"}},
            "p>- ->e"},
           {{{"p", "a", R"({"_value":[1,2]})"}}, {{"e", "b", R"({"_value":[2,1]})"}}, "p>- ->e"},
           {{{"p", "a", R"({"_value":[1]})"}}, {{"e", "b", R"({"_value":[1,1]})"}}, "p>- ->e"},
           {{{"p", "a", R"({"_value":{"a":1}})"}},
            {{"e", "b", R"({"_value":{"b":1}})"}},
            "p>- ->e"},
           {{{"p", "a", R"({"_value":[1]})"}}, {{"e", "b", R"({"_value":{"a":1}})"}}, "p>- ->e"},
           {{{"p", "a", R"({"_value":[1]})"}}, {{"e", "b", R"({"_value":["1"]})"}}, "p>- ->e"},
           {{{"p", "a", R"({"_value":[1e999]})"}}, {{"e", "b", R"({"_value":[1e999]})"}}, "p>e"},
           // Name properties without a value pair with each other only.
           {{{"p", "a", R"({"other":"x"})"}}, {{"e", "b", R"("x")"}}, "p>e"},
           {{{"p", "a", R"({"_value":null})"}}, {{"e", "a", "{}"}}, "p>- ->e"},
           {{{"p", "a", "{}"}}, {{"e", "a", R"({"_value":""})"}}, "p>- ->e"},
           // Without a name property on either side (null counts as none) the node template names
           // decide.
           {{{"p", "a", ""}}, {{"e", "a", R"({"_value":"x"})"}}, "p>e"},
           {{{"p", "a", R"({"_value":"x"})"}}, {{"e", "a", ""}}, "p>e"},
           {{{"p", "a", "null"}}, {{"e", "a", R"({"_value":"x"})"}}, "p>e"},
           {{{"p", "a", ""}}, {{"e", "b", ""}}, "p>- ->e"},
           {{{"p", "a", ""}}, {{"e", "a", "", machine}}, "p>- ->e"},
           // Of several that pair, the first in key order wins, however each pairs.
           {{{"p", "a", R"({"_value":"x"})"}},
            {{"e3", "b", R"({"_value":"x"})"}, {"e1", "a", ""}, {"e2", "b", R"({"_value":"x"})"}},
            "p>e1 ->e2 ->e3"},
           {{{"p", "a", R"({"_value":"x"})"}},
            {{"e3", "a", ""}, {"e1", "b", R"({"_value":"x"})"}, {"e2", "a", ""}},
            "p>e1 ->e2 ->e3"},
           {{{"p", "a", ""}}, {{"e2", "a", ""}, {"e1", "a", R"({"_value":"x"})"}}, "p>e1 ->e2"},
           // An environment node template pairs once only, also when its key comes up later.
           {{{"p1", "a", R"({"_value":"x"})"}, {"p2", "b", R"({"_value":"x"})"}},
            {{"e", "c", R"({"_value":"x"})"}},
            "p1>e p2>-"},
           {{{"e1", "q", ""}, {"p", "a", R"({"_value":"x"})"}},
            {{"e1", "b", R"({"_value":"x"})"}, {"e2", "b", R"({"_value":"x"})"}},
            "e1>e1 p>e2"},
           {{{"a", "a", R"({"_value":"x"})"}, {"e", "b", R"({"_value":"y"})"}},
            {{"e", "b", R"({"_value":"x"})"}},
            "a>e e>-"},
       }) {
    // The streamed document text shows which case failed, because the table has no case names.
    EXPECT_EQ(pairs(report(platformModel(sides(c.provided, "p:")),
                           introspected(sides(c.environment, "e:")))),
              c.pairs)
        << sides(c.provided, "p:") << "\n"
        << sides(c.environment, "e:");
  }
}

// Seven levels lead to the value of a name property in fc.json.
TEST_F(DriftTest, NameValuesNestedAsDeepAsTheReaderAllowsArePairedWithoutRecursion) {
  // Together with the seven levels of the document itself, the nested arrays bring the name value
  // to exactly the reader's depth limit.
  const size_t levels = core::json::kMaxDepth - 7;
  auto nested = [&](const std::string& innermost) {
    return R"({"_value":)" + std::string(levels, '[') + innermost + std::string(levels, ']') + "}";
  };
  // Running on a small stack makes the test fail if comparing the name values needs one stack
  // frame for each of the thousands of array levels.
  core::testing::RunOnSmallStack([&] {
    EXPECT_EQ(pairs(report(platformModel(sides({{"p", "a", nested("1")}}, "p:")),
                           introspected(sides({{"e", "b", nested("1.0")}}, "e:")))),
              "p>e");
  });
}

// Every key, node template name and name value differs between the sides ("p" + n against "e" +
// n). So all 50000 node templates on each side must come out one-sided: 100000 entries with isNew
// true.
TEST_F(DriftTest, ManyNodeTemplatesWithoutCounterpartsAreComparedQuickly) {
  // Half of the node templates carry a name property and half do not, so the input exercises both
  // the name-property lookup and the lookup by node template name.
  const size_t count = 50000;
  std::string provided, environment;
  for (size_t i = 0; i < count; ++i) {
    std::string n = std::to_string(i);
    bool named = i % 2 == 0;
    std::string properties = named ? R"({"name":{"_value":"p)" + n + R"("}})" : "{}";
    provided += (i ? "," : "") + nodeTemplate("p" + n, "p" + n, "zqj.wls.Cluster", properties);
    properties = named ? R"({"name":{"_value":"e)" + n + R"("}})" : "{}";
    environment += (i ? "," : "") + nodeTemplate("e" + n, "e" + n, "zqj.wls.Cluster", properties);
  }
  std::string drift = check(platformModel(provided), introspected(environment)).drift;
  size_t oneSided = 0;
  for (size_t at = drift.find(R"("isNew":true)"); at != std::string::npos;
       at = drift.find(R"("isNew":true)", at + 1))
    ++oneSided;
  EXPECT_EQ(oneSided, 2 * count);
}

// The blueprint holds listenPort 7001 and a LogFilter node template that the environment lacks.
TEST_F(DriftTest, BlueprintFillsTheEnvironmentBeforeTheComparison) {
  writeBlueprint(introspected(
      server(R"({"listenPort":{"_value":"7001"},"log":{"severity":{"_value":"Info"}}})") + "," +
      nodeTemplate("zqj.wls.LogFilter-f", "f", "zqj.wls.LogFilter",
                   R"({"filterExpression":{"_value":"x"}})")));
  std::string printed;
  // The empty listenPort of the environment is filled from the blueprint, and the LogFilter is
  // added whole and reported as one-sided. The equal "log" group adds nothing, so there are
  // exactly two entries: the server first, then the LogFilter.
  core::json::Value entries = report(
      platformModel(
          server(R"({"listenPort":{"_value":"9001"},"log":{"severity":{"_value":"Info"}}})")),
      introspected(server(R"({"listenPort":{"_value":""}})")), &printed);
  EXPECT_EQ(printed, "zqj.wls.LogFilter\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(
      entries[0]["values"][0],
      core::json::Parse(R"({"key":"listenPort","providedValue":"9001","existingValue":"7001"})"));
  EXPECT_EQ(entries[1]["type"], "zqj.wls.LogFilter");
  EXPECT_EQ(entries[1]["values"][0]["existingValue"], "x");
}

// For both the missing properties and null properties cases, the environment node template stays
// without properties. The provided listenPort is then one-sided, and one-sided values are never
// compared, so the report is null.
TEST_F(DriftTest, EnvironmentNodeTemplatesWithoutPropertiesAreNotFilledFromTheBlueprint) {
  writeBlueprint(introspected(server(R"({"listenPort":{"_value":"7001"}})")));
  std::string provided = platformModel(server(R"({"listenPort":{"_value":"9001"}})"));
  for (const char* absent : {"", R"(,"properties":null)"}) {
    std::string environment = introspected(core::json::Quote(kServerKey) + R"(:{"name":"soa_server1","type":)" +
                                           core::json::Quote(kServerType) + absent + "}");
    EXPECT_EQ(check(provided, environment).drift, "null") << absent;
  }
  // With an empty properties object the node template can be filled, so listenPort 7001 comes from
  // the blueprint and differs from the provided 9001.
  core::json::Value entries = report(provided, introspected(server("{}")));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["values"][0]["existingValue"], "7001");
}

// Properties holding `levels` groups one inside the other, "g" each, with one value innermost.
std::string nestedGroups(size_t levels, const std::string& innermost) {
  std::string text;
  for (size_t i = 0; i < levels; ++i) text += R"({"g":)";
  text += R"({"v":{"_value":")" + innermost + R"("}})";
  return text + std::string(levels, '}');
}

// The value of properties nested `levels` groups deep lies 4 + 2 * levels levels deep in the
// report.
constexpr size_t kDeepestGroupsReported = (core::json::kMaxDepth - 4) / 2;

// The deepest nesting the report can carry. Values from the blueprint never override the existing
// ones, so "bp" never appears in the report.
TEST_F(DriftTest, DeeplyNestedPropertiesAreComparedAndReported) {
  const size_t levels = kDeepestGroupsReported;
  writeBlueprint(introspected(server(nestedGroups(levels, "bp"))));
  std::string printed;
  Result result = check(platformModel(server(nestedGroups(levels, "provided"))),
                        introspected(server(nestedGroups(levels, "existing"))));
  std::string expectedEnd = R"("values":[{"key":"v","providedValue":"provided","existingValue":"existing"}]})";
  // Each group level closes a child list and an entry whose own values are null, innermost first.
  // The final "]" ends the top-level list.
  for (size_t i = 0; i < levels; ++i) expectedEnd += R"(],"values":null})";
  EXPECT_TRUE(result.drift.ends_with(expectedEnd + "]"));
  // With no provided node templates, the server is one-sided, its type is printed, and its deep
  // value still reaches the report.
  result = check(platformModel(""), introspected(server(nestedGroups(levels, "existing"))), &printed);
  EXPECT_EQ(printed, kServerType + "\n");
  EXPECT_NE(result.drift.find(R"("existingValue":"existing")"), std::string::npos);
}

// Both the paired case and the one-sided case are checked at the limit and past it. Example: at
// 9000 levels the message reports 4 + 2 * 9000 = 18004 levels.
TEST_F(DriftTest, AReportThatTheReaderCouldNotTakeBackIsRefused) {
  for (size_t levels : {kDeepestGroupsReported, kDeepestGroupsReported + 1, size_t{9000}}) {
    for (bool oneSided : {false, true}) {
      std::string provided = platformModel(server(nestedGroups(levels, "provided")));
      std::string environment =
          introspected(oneSided ? "" : server(nestedGroups(levels, "existing")));
      CaptureStdout();
      Result result = Check(provided, environment, blueprintPath_);
      GetCapturedStdout();
      if (levels == kDeepestGroupsReported) {
        EXPECT_EQ(result.error, "");
        // At the limit, the report must still parse, which shows that the limit matches the
        // reader.
        EXPECT_NO_THROW(core::json::Parse(result.drift));
      } else {
        EXPECT_TRUE(result.drift.empty()) << levels;
        EXPECT_EQ(result.error, "the drift report would nest " + std::to_string(4 + 2 * levels) +
                                    " levels deep; JSON documents may nest 10000 levels at most");
      }
    }
  }
}

// The provided listenPort is the number 1e999, which a double cannot hold. It is shown as its
// source text. The one-sided "x" array is not compared and adds no entry.
TEST_F(DriftTest, NumbersBeyondADoubleAreShownAsWritten) {
  core::json::Value entries = report(platformModel(server(R"({"listenPort":{"_value":1e999},"x":[-1e400]})")),
                                     introspected(server(R"({"listenPort":{"_value":"8001"}})")));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["values"][0]["providedValue"], "1e999");
}

TEST_F(DriftTest, UnreadableDocumentsReturnTheReadersError) {
  std::string valid = platformModel("");
  // The bad inputs in order: an unfinished document, text that is not JSON, nodeTemplates given as
  // an array, a numeric name, text properties, a name too large for a double, and properties
  // nested deeper than the reader allows. Each of them yields an error and an empty report.
  for (const auto& [provided, environment] : std::vector<std::pair<std::string, std::string>>{
           {valid, "{"},
           {"not json", introspected("")},
           {valid, R"({"initialVersion":{"serviceTemplate":{"nodeTemplates":[]}}})"},
           {platformModel(R"("a":{"name":5})"), introspected("")},
           {platformModel(R"("a":{"properties":"text"})"), introspected("")},
           {platformModel(R"("a":{"name":1e999})"), introspected("")},
           {platformModel(R"("a":{"properties":)" + nestedGroups(core::json::kMaxDepth, "x") + "}"),
            introspected("")},
       }) {
    Result result = Check(provided, environment, blueprintPath_);
    EXPECT_EQ(result.drift, "") << provided << environment;
    EXPECT_NE(result.error, "") << provided << environment;
  }
  // A blueprint that exists but does not decode is returned as an error, unlike a missing one,
  // which ends the process.
  writeBlueprint("[");
  EXPECT_NE(Check(valid, introspected(""), blueprintPath_).error, "");
}

TEST_F(DriftTest, MissingBlueprintEndsTheProcess) {
  fs::remove(blueprintPath_);
  // The message compared here is the one the process leaves when it exits with status 255.
  EXPECT_EQ(core::testing::ExpectExit(255, [&] { Check(platformModel(""), introspected(""), blueprintPath_); }),
            "Error reading file: open " + blueprintPath_ + ": no such file or directory");
}

// On "a" the environment keeps its id, name, type, requirements and non-empty values. Empty text,
// 0, false, null and [] are filled from the blueprint, whereas [1] is kept. The nested "group"
// merges one level at a time, keys missing from the environment are added, and a blueprint null is
// not added. "b" is added whole.
TEST(MergeInto, FillsAndNeverOverrides) {
  NodeTemplates environment{{"a",
                             {"a",
                              "env-name",
                              "t",
                              nlohmann::json::parse(R"({
          "text":{"_value":"kept"},"empty":{"_value":""},"zero":0,"off":false,"none":null,
          "list":[1],"emptyList":[],"group":{"inner":{"_value":""},"kept":{"_value":"e"}}})"),
                              {{"r"}},
                              {}}}};
  NodeTemplates blueprint{{"a",
                           {"other-id",
                            "bp-name",
                            "other-type",
                            nlohmann::json::parse(R"({
          "text":{"_value":"bp"},"empty":{"_value":"bp"},"zero":7,"off":true,"none":"bp",
          "list":[2],"emptyList":[3],"group":{"inner":{"_value":"bp"},"kept":{"_value":"bp"},
          "added":{"_value":"bp"}},"missing":{"_value":"bp"},"nullInBlueprint":null})"),
                            {{"other"}},
                            {}}},
                          {"b", {"b", "b", "t", nlohmann::json::object(), {}, {}}}};
  MergeInto(environment, blueprint);
  ASSERT_EQ(environment.size(), 2u);
  const NodeTemplate& a = environment.at("a");
  EXPECT_EQ(a.ID, "a");
  EXPECT_EQ(a.Name, "env-name");
  EXPECT_EQ(a.Type, "t");
  EXPECT_EQ(a.Requirements.Products, std::vector<std::string>{"r"});
  EXPECT_EQ(a.Properties, nlohmann::json::parse(R"({
      "text":{"_value":"kept"},"empty":{"_value":"bp"},"zero":7,"off":true,"none":"bp",
      "list":[1],"emptyList":[3],"group":{"inner":{"_value":"bp"},"kept":{"_value":"e"},
      "added":{"_value":"bp"}},"missing":{"_value":"bp"}})"));
  EXPECT_EQ(environment.at("b").Name, "b");
}

TEST(WriteReport, EmptyListsAreNullAndTextIsEscaped) {
  EXPECT_EQ(WriteReport({}), "null");
  EXPECT_EQ(WriteReport({{"a<b", "t", true, {}, {{"k", "\"p\\", ""}}}}),
            R"([{"name":"a\u003cb","type":"t","isNew":true,"children":null,)"
            R"("values":[{"key":"k","providedValue":"\"p\\","existingValue":""}]}])");
}

}  // namespace
}  // namespace drift
