/*
 * Tests the placeholder filling and payload sanitising. Most checks parse the filled text back as
 * JSON, which also confirms that escaped values left it valid. The cases cover the overlap of the
 * targeting words and values holding quotes or backslashes. They also cover cluster names that end
 * another cluster's name or contain the cluster key, servers in no cluster, and a large text. The
 * last tests cover the renaming of node-template keys that hold "/" and texts that are not
 * documents.
 */
#include "introspection/introspect/placeholders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace introspect {
namespace {

// If PRODUCT_TARGETING were replaced first, it would also match the start of PRODUCT_TARGETING_AS
// and leave a stray "_AS" after the shorter list.
TEST(Placeholders, ProductTargetingReplacesTheLongerWordFirst) {
  Variables variables{{"targeting", R"("zqj.def.Product-soa")"},
                      {"targeting.has-as", R"("zqj.def.Product-soa","zqj.def.Product-wls-admin")"}};
  EXPECT_EQ(FillProductTargeting("[PRODUCT_TARGETING_AS] [PRODUCT_TARGETING]", variables),
            R"(["zqj.def.Product-soa","zqj.def.Product-wls-admin"] ["zqj.def.Product-soa"])");
  // Missing variables count as the empty text, so the brackets end up empty.
  EXPECT_EQ(FillProductTargeting("[PRODUCT_TARGETING]", {}), "[]");
}

TEST(Placeholders, ComputeLogicalDefinitionOnlyWhenSet) {
  const std::string text = R"({"id":"508a8b36-dc15-4252-b95d-9619865866a9"})";
  EXPECT_EQ(FillComputeLogicalDefinition(text, ""), text);
  // Both occurrences are replaced, and the id is escaped: c"d becomes c\"d inside the JSON string.
  EXPECT_EQ(FillComputeLogicalDefinition(text + text, "c\"d"), R"({"id":"c\"d"}{"id":"c\"d"})");
}

TEST(Placeholders, ModelFillsEachPlaceholderWithEscapedValues) {
  const std::string text =
      R"({"blueprint":{"id":"BP_PLACEHOLDER"},"environmentType":{"id":"2499e11e-7916-4b78-81a8-415cd9f34879"},)"
      R"("infrastructureProviderSelection":{"id":"04a3b432-231a-4418-9d04-33c887784415"},"n":{)"
      "\n"
      R"("a":["PRODUCT_TARGETING_AS"],"b":["PRODUCT_TARGETING"],)"
      R"("s1":"soa.cluster_PRODUCT_PLACEHOLDER.server1","s2":"x_soa.cluster_PRODUCT_PLACEHOLDER.server2",)"
      R"("q":"c\"q_PRODUCT_PLACEHOLDER.server3","host":"ADMIN_PUBLIC_PLACEHOLDER",)"
      R"("other":"zqj.wls.Cluster-plain_PRODUCT_PLACEHOLDER",)"
      "\nJDBC_PLACEHOLDER\n"
      R"("url":"RCU_URL","prefix":"RCU_PREFIX","again":"RCU_URL"}})";
  // The cluster c"q appears escaped as c\"q in the text, and the variable key holds the raw name,
  // so the match only works if the key is escaped the same way. The product b\am is escaped on the
  // way in and parses back as b\am.
  Variables variables{{"cluster.soa.cluster.product", "soa"},
                      {"cluster.x_soa.cluster.product", "osb"},
                      {"cluster.c\"q.product", "b\\am"},
                      {"targeting", "T"},
                      {"targeting.has-as", "TA"},
                      {"rcu.url", "jdbc:oracle:thin:@\"db\""}};
  // infraId is empty, so the default provider id must stay. soacs is on, so the admin address is
  // used.
  std::string filled = FillModel(text, variables,
                                 {.blueprintId = "REPLACE_ME",
                                  .dataSources = R"("ds":{},)",
                                  .adminAddress = "203.0.113.9",
                                  .environmentId = "env",
                                  .infraId = "",
                                  .soacs = true});
  core::json::Value document = core::json::Parse(filled);
  EXPECT_EQ(document["blueprint"]["id"], "REPLACE_ME");
  EXPECT_EQ(document["environmentType"]["id"], "env");
  EXPECT_EQ(document["infrastructureProviderSelection"]["id"],
            "04a3b432-231a-4418-9d04-33c887784415");
  const core::json::Value& n = document["n"];
  EXPECT_EQ(n["a"][0], "TA");
  EXPECT_EQ(n["b"][0], "T");
  EXPECT_EQ(n["s1"], "soa.server1");
  // s2's string starts with "x_soa.cluster", whose product is osb. The soa.cluster at its end must
  // not be taken for it.
  EXPECT_EQ(n["s2"], "osb.server2")
      << "a cluster named like the end of another keeps its own value";
  EXPECT_EQ(n["q"], "b\\am.server3");
  // plain has no product, so it keeps its name and only the placeholder goes.
  EXPECT_EQ(n["other"], "zqj.wls.Cluster-plain");
  EXPECT_EQ(n["host"], "203.0.113.9");
  // dataSources ends with a comma, so the following "url" member stays separated and the text
  // parses.
  EXPECT_EQ(n["ds"], core::json::Value::object());
  EXPECT_EQ(n["url"], "jdbc:oracle:thin:@\"db\"");
  // rcu.prefix is missing, so its placeholder becomes the empty text.
  EXPECT_EQ(n["prefix"], "");
  EXPECT_EQ(n["again"], "RCU_URL") << "only the first is the repository's";
}

// The two places where the model stylesheet writes a managed server's cluster, as it writes them.
std::string managedServer(const std::string& cluster) {
  // Names are written through core::json::Quote, as the stylesheet writes them, so quotes and
  // backslashes in a cluster name appear escaped in the text.
  return R"({"vorqId":{"_value":)" + core::json::Quote(cluster + "_PRODUCT_PLACEHOLDER.server1") +
         R"(},"requirements":{"zqj.wls.Cluster":[)" +
         core::json::Quote("zqj.wls.Cluster-" + cluster + "_PRODUCT_PLACEHOLDER") + "]}}";
}

TEST(Placeholders, ClusterProductsGoToTheWholeClusterName) {
  struct Case {
    std::string cluster;
    std::optional<std::string> product;  // none: the cluster keeps its name
  };
  // Every name ends in "app" so that a lookup by suffix would mix them up. "zqj.wls.Cluster-app"
  // checks that only one leading cluster key is stripped from the requirement. "x-app" has an
  // empty product, so its name vanishes. "z-app" has no variable at all, so it keeps its name.
  const std::vector<Case> cases{
      {"app", "soa"},
      {"my-app", "osb"},
      {"-app", "bam"},
      {"Cluster-app", "ess"},
      {"zqj.wls.Cluster-app", "wsm"},
      {"a&b<app>", "amp"},
      {"\"app", "quoted"},
      {"app\\", "backslashed"},
      {"\\\"app", "both"},
      {"x-app", ""},
      {"z-app", std::nullopt},
  };
  Variables variables;
  std::string text = "[";
  for (const Case& c : cases) {
    if (c.product) variables["cluster." + c.cluster + ".product"] = *c.product;
    // A comma separates the servers and the last one closes the array, so the whole text is one
    // JSON array.
    text += managedServer(c.cluster) + (&c == &cases.back() ? "]" : ",");
  }
  const core::json::Value servers = core::json::Parse(FillModel(text, variables, {}));
  for (size_t i = 0; i < cases.size(); ++i) {
    // value_or gives the cluster's own name only when there is no variable; for "x-app" it gives
    // "".
    const std::string product = cases[i].product.value_or(cases[i].cluster);
    EXPECT_EQ(servers[i]["vorqId"]["_value"], product + ".server1") << cases[i].cluster;
    EXPECT_EQ(servers[i]["requirements"]["zqj.wls.Cluster"][0], "zqj.wls.Cluster-" + product)
        << cases[i].cluster;
  }
}

TEST(Placeholders, ServersInNoClusterAndOtherPlaceholders) {
  Variables variables{{"cluster.app.product", "soa"}, {"targeting", "T"}};
  struct Case {
    std::string text, filled;
  };
  for (const Case& c : std::vector<Case>{
           {R"("_PRODUCT_PLACEHOLDER.server1")", R"(".server1")"},
           {R"("zqj.wls.Cluster-_PRODUCT_PLACEHOLDER")", R"("zqj.wls.Cluster-")"},
           {R"(PRODUCT_TARGETING "app_PRODUCT_PLACEHOLDER.s")", R"(T "soa.s")"},
           {"no placeholder", "no placeholder"},
       }) {
    EXPECT_EQ(FillModel(c.text, variables, {}), c.filled) << c.text;
  }
}

TEST(Placeholders, ManyClustersAreFilledInOnePass) {
  Variables variables;
  std::string text, expected;
  // 20000 distinct clusters sharing seven products, each written as its own JSON string, all
  // filled in a single call.
  for (int i = 0; i < 20000; ++i) {
    const std::string name = "cluster" + std::to_string(i);
    variables["cluster." + name + ".product"] = "p" + std::to_string(i % 7);
    text += "\"" + name + "_PRODUCT_PLACEHOLDER.server\",";
    expected += "\"p" + std::to_string(i % 7) + ".server\",";
  }
  EXPECT_EQ(FillModel(text, variables, {}), expected);
}

TEST(Placeholders, CloudAddressOnlyInTheCloudVariant) {
  // soacs defaults to false, so the address is not used and the placeholder stays.
  EXPECT_EQ(FillModel(R"("ADMIN_PUBLIC_PLACEHOLDER")", {}, {.adminAddress = "a"}),
            R"("ADMIN_PUBLIC_PLACEHOLDER")");
}

TEST(Sanitise, SlashedKeysAreRenamedWithTheirIdAndVorqId) {
  vorqstudio::spec::Blueprint blueprint;
  std::string error;
  ASSERT_TRUE(
      SanitiseVorqBlueprintPayload(R"({"initialVersion":{"serviceTemplate":{"nodeTemplates":{
      "soa/cluster":{"id":"soa/cluster","name":"n","type":"t",
                     "properties":{"vorqId":{"_value":"soa/cluster/1"},"other":{"_value":"a/b"}}},
      "plain":{"id":"plain","name":"p","type":"t","properties":{"vorqId":{"_value":"x/y"}}}}}}})",
                                   blueprint, error))
      << error;
  // The key holding "/" is renamed, and its id and vorqId follow. The "other" property and the
  // unslashed "plain" template keep their slashes.
  const auto& nodeTemplates = *blueprint.InitialVersion.ServiceTemplate.NodeTemplates;
  // Still two entries: the renamed template replaces the old key instead of being added beside it.
  ASSERT_EQ(nodeTemplates.size(), 2u);
  ASSERT_TRUE(nodeTemplates.contains("soa-cluster"));
  const auto& renamed = nodeTemplates.at("soa-cluster");
  EXPECT_EQ(renamed.ID, "soa-cluster");
  EXPECT_EQ(renamed.Properties["vorqId"], nlohmann::json::parse(R"({"_value":"soa-cluster-1"})"));
  EXPECT_EQ(renamed.Properties["other"]["_value"], "a/b");
  EXPECT_EQ(nodeTemplates.at("plain").Properties["vorqId"]["_value"], "x/y");
}

TEST(Sanitise, TextThatIsNoDocumentFails) {
  vorqstudio::spec::PlatformModel model;
  std::string error;
  EXPECT_FALSE(SanitiseVorqModelPayload("", model, error));
  EXPECT_NE(error, "");
  // A document followed by stray text is refused as well.
  EXPECT_FALSE(SanitiseVorqModelPayload(R"({"name":"x","initialVersion":{"serviceTemplate":
      {"nodeTemplates":{"a":{"name":"a","type":"t"}}}}} trailing)",
                                        model, error));
}

}  // namespace
}  // namespace introspect
