/*
 * Tests the JCA adapter generator against fixture domains and against scratch domain homes built
 * from small XML snippets. The helpers build a deployment plan from variables v0, v1, … and from
 * variable assignments whose XPaths name a factory interface, JNDI name and property. They also
 * write a config.xml listing app deployments and read it back into a wls::Domain before Generate
 * runs. Output is checked by parsing the comma-terminated members with ParseFragments and looking
 * adapters up by their "zqj.wls.JcaAdapter-<name>" keys. MatchPropertyAssignment is also tested
 * directly on XPath strings, including inputs of millions of characters.
 */
#include "introspection/jca_gen/jca_gen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/json.h"
#include "introspection/common/testing.h"
#include "introspection/wls/testing.h"

namespace jca_gen {
namespace {

using common::testing::ParseFragments;
using common::testing::ScratchWorkDir;
using wls::testing::ExpectExit;
using wls::testing::FixtureDomain;

// The source path is always "/x/<name>.rar", and an empty planDir or planPath leaves that element
// out entirely. For example, deployment("AqAdapter", "") has no plan-path, so Generate skips that
// adapter.
std::string deployment(const std::string& name, const std::string& planPath,
                       const std::string& planDir = "") {
  return "<app-deployment><name>" + name + "</name><source-path>/x/" + name + ".rar</source-path>" +
         (planDir.empty() ? "" : "<plan-dir>" + planDir + "</plan-dir>") +
         (planPath.empty() ? "" : "<plan-path>" + planPath + "</plan-path>") + "</app-deployment>";
}

// Wraps in a variable-assignment exactly the XPath shape that MatchPropertyAssignment accepts, so
// `variable` feeds property `property` of connection instance `jndi` under factory interface
// `factory`.
std::string assignment(const std::string& variable, const std::string& factory,
                       const std::string& jndi, const std::string& property) {
  return "<variable-assignment><name>" + variable + "</name><xpath>" +
         "/weblogic-connector/outbound-resource-adapter/connection-definition-group/"
         "[connection-factory-interface=\"" +
         factory + "\"]/connection-instance/[jndi-name=\"" + jndi +
         "\"]/connection-properties/properties/property/[name=\"" + property +
         "\"]/value</xpath></variable-assignment>";
}

// The root element weblogic-connector marks this override as the connector descriptor whose
// assignments Generate reads.
std::string connectorDescriptor(const std::string& assignments) {
  return "<module-override><module-descriptor><root-element>weblogic-connector</root-element>" +
         assignments + "</module-descriptor></module-override>";
}

// A plan whose variable v<i> holds values[i].
std::string plan(const std::vector<std::string>& values, const std::string& overrides) {
  // The names are v0, v1, … by index, so assignment("v1", …) in `overrides` picks up values[1].
  std::string variables = "<variable-definition>";
  for (size_t i = 0; i < values.size(); ++i) {
    variables += "<variable><name>v" + std::to_string(i) + "</name><value>" + values[i] +
                 "</value></variable>";
  }
  return "<deployment-plan xmlns='http://xmlns.oracle.com/weblogic/deployment-plan'>" + variables +
         "</variable-definition>" + overrides + "</deployment-plan>";
}

// One adapter with one connection instance, eis/DB/A, whose single property xADataSourceName is
// set to jdbc/A; used where only the presence of an adapter matters.
const std::string simplePlan =
    plan({"jdbc/A"}, connectorDescriptor(assignment("v0", "javax.resource.cci.ConnectionFactory",
                                                    "eis/DB/A", "xADataSourceName")));

// Returns the scratch root itself, so relative plan paths in the deployments resolve against it.
std::string domainHome(const ScratchWorkDir& dir, const std::string& deployments) {
  dir.Write("config/config.xml", "<domain>" + deployments + "</domain>");
  return dir.Path();
}

// The domain of `home` as the driver reads it, from config.xml (these homes hold nothing else).
wls::Domain domainOf(const std::string& home) {
  // EXPECT_TRUE only records a failure, so a domain that cannot be read or parsed is still
  // returned (possibly empty). The && skips parsing when reading fails, so `error` holds the
  // message of whichever step failed.
  std::string text, error;
  wls::Domain domain;
  EXPECT_TRUE(core::ReadFile(home + "/config/config.xml", text, error) &&
              wls::ParseDomain(text, domain, error))
      << error;
  return domain;
}

std::string generate(const std::string& home) { return Generate(domainOf(home), home); }

// Instance vorqIds are the JNDI names with "/" turned into "-" ("eis/DB/SOADemo" gives
// "eis-DB-SOADemo"). Properties keep the order of their assignments.
TEST(Generate, WritesTheAdaptersOfTheSoaOsbFixture) {
  core::json::Value adapters = ParseFragments(generate(FixtureDomain("soa-osb-12213_domain")));
  ASSERT_EQ(adapters.size(), 3u);

  const core::json::Value& db = adapters["zqj.wls.JcaAdapter-DbAdapter"];
  EXPECT_EQ(db["id"], "zqj.wls.JcaAdapter-DbAdapter");
  EXPECT_EQ(db["name"], "DbAdapter");
  EXPECT_EQ(db["type"], "zqj.wls.JcaAdapter");
  EXPECT_EQ(db["requirements"], core::json::Value::object());
  EXPECT_EQ(db["capabilities"], core::json::Value::object());
  const core::json::Value& soaDemo = db["properties"]["instance"][0];
  EXPECT_EQ(
      core::json::Dump(soaDemo),
      R"({"connectionFactoryInterface":{"_value":"javax.resource.cci.ConnectionFactory"},)"
      R"("jndiName":{"_value":"eis/DB/SOADemo"},"vorqId":{"_value":"eis-DB-SOADemo"},)"
      R"("property":[{"vorqId":{"_value":"xADataSourceName"},"value":{"_value":"jdbc/SOADataSource"}},)"
      R"({"vorqId":{"_value":"dataSourceName"},"value":{"_value":""}},)"
      R"({"vorqId":{"_value":"platformClassName"},)"
      R"("value":{"_value":"org.eclipse.persistence.platform.database.Oracle10Platform"}}]})");
  EXPECT_EQ(db["properties"]["instance"][1]["jndiName"]["_value"], "eis/DB/AppDB");

  const core::json::Value& jms =
      adapters["zqj.wls.JcaAdapter-JmsAdapter"]["properties"]["instance"];
  ASSERT_EQ(jms.size(), 2u);
  EXPECT_EQ(jms[0]["connectionFactoryInterface"]["_value"],
            "oracle.tip.adapter.jms.IJmsConnectionFactory");
  // A Password property is written as "?", while jms[1]'s fourth property value below is kept
  // exactly as stored in the plan.
  EXPECT_EQ(jms[0]["property"][5]["vorqId"]["_value"], "Password");
  EXPECT_EQ(jms[0]["property"][5]["value"]["_value"], "?");
  EXPECT_EQ(jms[1]["property"][3]["value"]["_value"],
            "{AES}4Par5nSgh2YPqH1bQRrlW9coVshNpwq5egPO73b+LxI=");

  const core::json::Value& file = adapters["zqj.wls.JcaAdapter-FileAdapter"]["properties"];
  EXPECT_EQ(file["instance"][0]["vorqId"]["_value"], "eis-HAFileAdapter");
  EXPECT_EQ(file["instance"][0]["property"].size(), 4u);

  // The cfl fixture has no adapter with a connection instance, so Generate returns the empty
  // string rather than an empty object.
  EXPECT_EQ(ParseFragments(generate(FixtureDomain("soa-11117_domain"))).size(), 2u);
  EXPECT_EQ(generate(FixtureDomain("soa12213-cfl_domain")), "");
}

// Only "DbAdapter" and "iwafjca" count here. "Dbadapter" fails on case, "DbAdapterOld" does not
// end in "Adapter", "my-iwafjca" is not exactly "iwafjca", AqAdapter has no plan and soa-infra is
// no adapter.
TEST(Generate, TakesOnlyAdapterDeploymentsWithAPlan) {
  ScratchWorkDir dir;
  dir.Write("p.xml", simplePlan);
  std::string home =
      domainHome(dir, deployment("DbAdapter", "p.xml") + deployment("iwafjca", "p.xml") +
                          deployment("Dbadapter", "p.xml") + deployment("DbAdapterOld", "p.xml") +
                          deployment("my-iwafjca", "p.xml") + deployment("AqAdapter", "") +
                          deployment("soa-infra", "p.xml"));
  core::json::Value adapters = ParseFragments(generate(home));
  EXPECT_EQ(adapters.size(), 2u);
  EXPECT_TRUE(adapters.contains("zqj.wls.JcaAdapter-DbAdapter"));
  EXPECT_TRUE(adapters.contains("zqj.wls.JcaAdapter-iwafjca"));
}

// A relative plan path is read under the domain home (A), or under the plan directory, which is
// itself relative to the home (B) or absolute (C). An absolute plan path is used as given, even
// when its plan directory does not exist (D, E).
TEST(Generate, FindsThePlanRelativeToTheDomainHomeOrItsPlanDirectory) {
  ScratchWorkDir dir;
  ScratchWorkDir elsewhere;
  const std::string absolutePlan = elsewhere.Write("abs/Plan.xml", simplePlan);
  dir.Write("rel/Plan.xml", simplePlan);
  dir.Write("plans/rel/Plan.xml", simplePlan);
  elsewhere.Write("dir/Plan.xml", simplePlan);
  std::string home =
      domainHome(dir, deployment("AAdapter", "rel/Plan.xml") +
                          deployment("BAdapter", "Plan.xml", "plans/rel") +
                          deployment("CAdapter", "Plan.xml", elsewhere.Path() + "/dir") +
                          deployment("DAdapter", absolutePlan, elsewhere.Path() + "/nowhere") +
                          deployment("EAdapter", absolutePlan));
  EXPECT_EQ(ParseFragments(generate(home)).size(), 5u);
}

// The first override is ignored because only the last weblogic-connector descriptor counts. In
// that descriptor, v2's jndi-name XPath is not a property assignment and is skipped. The
// assignment inside the nested "connector" descriptor adds no instance. Instances come out in
// order of first appearance: eis/A (first=1, second=3), eis/B, then eis/C, whose variable
// "undefined" has no definition and so gives "".
TEST(Generate, GroupsAssignmentsByConnectionInstanceFromTheLastConnectorDescriptor) {
  ScratchWorkDir dir;
  const std::string ignored = connectorDescriptor(assignment("v0", "F0", "eis/Ignored", "p"));
  const std::string counted = connectorDescriptor(
      assignment("v0", "F1", "eis/A", "first") + assignment("v1", "F1", "eis/B", "only") +
      "<variable-assignment><name>v2</name><xpath>/weblogic-connector/outbound-resource-adapter/"
      "connection-definition-group/[connection-factory-interface=\"F2\"]/connection-instance/"
      "[jndi-name=\"eis/A\"]/jndi-name</xpath></variable-assignment>" +
      assignment("v2", "F1", "eis/A", "second") + assignment("undefined", "F3", "eis/C", "p") +
      "<module-descriptor><root-element>connector</root-element>" +
      assignment("v0", "F0", "eis/Other", "p") + "</module-descriptor>");
  dir.Write("p.xml", plan({"1", "2", "3"}, ignored + counted));
  core::json::Value instances = ParseFragments(generate(domainHome(
      dir,
      deployment("XAdapter", "p.xml"))))["zqj.wls.JcaAdapter-XAdapter"]["properties"]["instance"];
  ASSERT_EQ(instances.size(), 3u);
  EXPECT_EQ(core::json::Dump(instances[0]),
            R"({"connectionFactoryInterface":{"_value":"F1"},"jndiName":{"_value":"eis/A"},)"
            R"("vorqId":{"_value":"eis-A"},"property":[{"vorqId":{"_value":"first"},)"
            R"("value":{"_value":"1"}},{"vorqId":{"_value":"second"},"value":{"_value":"3"}}]})");
  EXPECT_EQ(instances[1]["jndiName"]["_value"], "eis/B");
  EXPECT_EQ(instances[1]["connectionFactoryInterface"]["_value"], "F1");
  EXPECT_EQ(instances[2]["connectionFactoryInterface"]["_value"], "F3");
  EXPECT_EQ(instances[2]["property"][0]["value"]["_value"], "");
}

// none.xml has no override and other.xml has no weblogic-connector descriptor, so neither yields
// an adapter. novars.xml has an assignment but no variable-definition, so its instance still
// appears with an empty value.
TEST(Generate, PlansWithoutConnectionInstancesContributeNothing) {
  ScratchWorkDir dir;
  dir.Write("none.xml", "<deployment-plan/>");
  dir.Write("other.xml", plan({"x"},
                              "<module-override><module-descriptor><root-element>connector"
                              "</root-element></module-descriptor></module-override>"));
  dir.Write("novars.xml", "<deployment-plan>" +
                              connectorDescriptor(assignment("v0", "F", "eis/N", "p")) +
                              "</deployment-plan>");
  std::string generated = generate(domainHome(dir, deployment("AAdapter", "none.xml") +
                                                       deployment("BAdapter", "other.xml") +
                                                       deployment("CAdapter", "novars.xml")));
  core::json::Value adapters = ParseFragments(generated);
  ASSERT_EQ(adapters.size(), 1u);
  EXPECT_EQ(adapters["zqj.wls.JcaAdapter-CAdapter"]["properties"]["instance"][0]["property"][0]
                    ["value"]["_value"],
            "");
}

// The plan holds the value XML-escaped (&quot;, &#9;). Generate must decode it and then
// JSON-escape it so that parsing gives back the raw backslash, quotes and tab. keystorePassword is
// masked as "?" just like Password.
TEST(Generate, ValuesWithQuotesBackslashesAndControlCharactersComeOutIntact) {
  ScratchWorkDir dir;
  const std::string value = "C:\\dir \"quoted\"\ttab";
  dir.Write("p.xml",
            plan({"C:\\dir &quot;quoted&quot;&#9;tab", "Pa$$\\"},
                 connectorDescriptor(assignment("v0", "F", "eis/\"Q\"", "path") +
                                     assignment("v1", "F", "eis/\"Q\"", "keystorePassword"))));
  core::json::Value instance = ParseFragments(generate(domainHome(
      dir, deployment("XAdapter",
                      "p.xml"))))["zqj.wls.JcaAdapter-XAdapter"]["properties"]["instance"][0];
  EXPECT_EQ(instance["jndiName"]["_value"], "eis/\"Q\"");
  EXPECT_EQ(instance["property"][0]["value"]["_value"], value);
  EXPECT_EQ(instance["property"][1]["value"]["_value"], "?");
}

// The bare XPath built by assignment(), without the surrounding XML, for feeding
// MatchPropertyAssignment directly.
std::string assignmentXPath(const std::string& factory, const std::string& jndi,
                            const std::string& property) {
  return "/weblogic-connector/outbound-resource-adapter/connection-definition-group/"
         "[connection-factory-interface=\"" +
         factory + "\"]/connection-instance/[jndi-name=\"" + jndi +
         "\"]/connection-properties/properties/property/[name=\"" + property + "\"]/value";
}

// Every case checks the earliest-start, longest-name rule on real shapes and on shapes that almost
// fit.
TEST(MatchPropertyAssignment, ReadsTheThreeNamesAsTheLongestFitOnTheFirstLineThatHasOne) {
  struct Case {
    std::string xpath;
    std::optional<PropertyAssignment> expected;
  };
  // The shape's prefix up to the opening quote of the factory name. Repeating it shows how a
  // second start inside a name is read.
  const std::string head =
      "/weblogic-connector/outbound-resource-adapter/connection-definition-group/"
      "[connection-factory-interface=\"";
  for (const Case& c : std::vector<Case>{
           {assignmentXPath("F", "eis/DB/A", "xADataSourceName"),
            PropertyAssignment{"F", "eis/DB/A", "xADataSourceName"}},
           {assignmentXPath("", "", ""), PropertyAssignment{"", "", ""}},
           {"before " + assignmentXPath("F", "J", "P") + "/after",
            PropertyAssignment{"F", "J", "P"}},
           // Quotes and brackets belong to the longest name that still lets the rest fit.
           {assignmentXPath("F\"]/connection-instance/[jndi-name=\"J1", "J2", "P"),
            PropertyAssignment{"F\"]/connection-instance/[jndi-name=\"J1", "J2", "P"}},
           {assignmentXPath("F", "J", "P\"]/value") + "\"]/value",
            PropertyAssignment{"F", "J", "P\"]/value\"]/value"}},
           {head + "x " + assignmentXPath("F", "J", "P"),
            PropertyAssignment{"x " + head + "F", "J", "P"}},
           {assignmentXPath("F", "J\u00e9\u2028", std::string("P\0Q", 3)),
            PropertyAssignment{"F", "J\u00e9\u2028", std::string("P\0Q", 3)}},
           // Other shapes.
           {"/weblogic-connector/outbound-resource-adapter/connection-definition-group/"
            "[connection-factory-interface=\"F\"]/connection-instance/[jndi-name=\"J\"]/jndi-name",
            std::nullopt},
           {assignmentXPath("F", "J", "P").substr(1), std::nullopt},
           {assignmentXPath("F", "J", "P").substr(0, assignmentXPath("F", "J", "P").size() - 1),
            std::nullopt},
           {"", std::nullopt},
           // No name spans a line end; a later line may still hold the shape.
           {assignmentXPath("F\nG", "J", "P"), std::nullopt},
           {assignmentXPath("F", "J\rK", "P"), std::nullopt},
           {assignmentXPath("F", "J", "P") + "\n" + assignmentXPath("F2", "J2", "P2"),
            PropertyAssignment{"F", "J", "P"}},
           {head + "F\"]/connection-instance\n" + assignmentXPath("F2", "J2", "P2"),
            PropertyAssignment{"F2", "J2", "P2"}},
           {head + "F\r" + head + assignmentXPath("F2", "J2", "P2").substr(head.size()),
            PropertyAssignment{"F2", "J2", "P2"}},
       }) {
    EXPECT_EQ(MatchPropertyAssignment(c.xpath), c.expected) << c.xpath;
  }
}

// A 60000-character name and trailing text after "/value" still match, because the match is not
// anchored at the end.
TEST(MatchPropertyAssignment, TakesAnyLength) {
  const std::string longName(60000, 'n');
  EXPECT_EQ(MatchPropertyAssignment(assignmentXPath(longName, "J", "P")),
            (PropertyAssignment{longName, "J", "P"}));
  EXPECT_EQ(MatchPropertyAssignment(assignmentXPath("F", "J", "P") + longName),
            (PropertyAssignment{"F", "J", "P"}));
  // Starts without an end, on one line or on many, are each looked at once.
  const std::string start = assignmentXPath("F", "J", "P").substr(0, 120);
  // Each copy is the first 120 characters of a valid XPath, a start that never completes. The loop
  // stops once the many-line string reaches 2,000,000 characters, after 16,529 copies of 121
  // characters each. A matcher that rescanned from every start would be quadratic here.
  std::string startsOnOneLine, startsOnManyLines;
  while (startsOnManyLines.size() < 2000000) {
    startsOnOneLine += start;
    startsOnManyLines += start + "\n";
  }
  EXPECT_EQ(MatchPropertyAssignment(startsOnOneLine), std::nullopt);
  EXPECT_EQ(MatchPropertyAssignment(startsOnManyLines), std::nullopt);
}

// v0's JNDI name is 50004 characters long and still matches. v1's XPath of 50000 slashes matches
// nothing, so it adds no instance and exactly one instance remains.
TEST(Generate, AnXPathOfAnyLengthIsRead) {
  ScratchWorkDir dir;
  const std::string longJndi = "eis/" + std::string(50000, 'j');
  dir.Write("p.xml",
            plan({"1", "2"},
                 connectorDescriptor(assignment("v0", "F", longJndi, "p") +
                                     "<variable-assignment><name>v1</name><xpath>" +
                                     std::string(50000, '/') + "</xpath></variable-assignment>")));
  core::json::Value instances = ParseFragments(generate(domainHome(
      dir,
      deployment("XAdapter", "p.xml"))))["zqj.wls.JcaAdapter-XAdapter"]["properties"]["instance"];
  ASSERT_EQ(instances.size(), 1u);
  EXPECT_EQ(instances[0]["jndiName"]["_value"], longJndi);
  EXPECT_EQ(instances[0]["property"][0]["value"]["_value"], "1");
}

// Each placeholder gets the same comma-terminated members. With no adapters the placeholder simply
// vanishes, so a template written as {JCA_PLACEHOLDER"x":1} stays valid JSON either way.
TEST(Replace, PutsTheAdaptersAtEveryPlaceholder) {
  ScratchWorkDir dir;
  dir.Write("p.xml", simplePlan);
  std::string home = domainHome(dir, deployment("DbAdapter", "p.xml"));
  std::string adapters = generate(home);
  EXPECT_EQ(Replace("[JCA_PLACEHOLDER|JCA_PLACEHOLDER]", domainOf(home), home),
            "[" + adapters + "|" + adapters + "]");

  ScratchWorkDir empty;
  const std::string emptyHome = domainHome(empty, "");
  EXPECT_EQ(Replace("{JCA_PLACEHOLDER\"x\":1}", domainOf(emptyHome), emptyHome), "{\"x\":1}");
}

// A missing plan and a plan with the wrong root element both end the process with status 255. The
// text compared in each case is the report printed for that failure.
TEST(Generate, ReportsUnusablePlansWithStatus255) {
  ScratchWorkDir dir;
  domainHome(dir, deployment("DbAdapter", "missing.xml"));
  const std::string plan = dir.Path() + "/missing.xml";
  EXPECT_EQ(ExpectExit(255, [&] { generate(dir.Path()); }),
            "Unable to convert file " + plan + " to Deployment Plan Model due to open " + plan +
                ": no such file or directory");

  dir.Write("missing.xml", "<domain/>");
  EXPECT_EQ(ExpectExit(255, [&] { generate(dir.Path()); }),
            "Unable to read in " + plan +
                " due to expected element type <deployment-plan> but have <domain>");
}

TEST(DiscoverProductHome, TakesThePathBeforeOracleCommonOfTheFirstDeploymentHoldingIt) {
  EXPECT_EQ(DiscoverProductHome(domainOf(FixtureDomain("soa-osb-12213_domain"))),
            "/u01/app/oracle/product/fmw");
  EXPECT_EQ(DiscoverProductHome(domainOf(FixtureDomain("soa-11117_domain"))),
            "/u01/app/oracle/product/Middleware");
  EXPECT_EQ(DiscoverProductHome(domainOf(FixtureDomain("soa12213-cfl_domain"))),
            "/SOA/u01/oracle/product/fmw");
  EXPECT_EQ(DiscoverProductHome(domainOf(FixtureDomain("wls12214-operator-onprem_domain"))), "");

  // The first source path holds "/oracle_common/" at its very start, so the home is "" and the
  // later "/fmw/oracle_common/b.ear" is never used. The first match wins even when its prefix is
  // empty.
  ScratchWorkDir dir;
  dir.Write("config/config.xml",
            "<domain><app-deployment><source-path>/oracle_common/a.ear</source-path>"
            "</app-deployment><app-deployment><source-path>/fmw/oracle_common/b.ear</source-path>"
            "</app-deployment></domain>");
  EXPECT_EQ(DiscoverProductHome(domainOf(dir.Path())), "");
}

}  // namespace
}  // namespace jca_gen
