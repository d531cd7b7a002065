/*
 * Tests the data-source generator against a fixture domain in the source tree, with the
 * generator's globals set by the fixture: `Domain` points at the loaded domain and `Computed` is
 * on unless a test turns it off. Each fixture test runs in a scratch working directory, captures
 * what `Generate` prints, and parses the comma-ended fragments it returns as JSON to check keys,
 * their order and their values. A Java-start counter shows whether the descriptors went through
 * one processor run or, when nothing is left to transform, through none. `generateModelChanges`
 * and `IsProductDS` are tested on their own, with no domain.
 */
#include "introspection/jdbc_gen/jdbc_gen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/json.h"
#include "introspection/common/assets.h"
#include "introspection/common/testing.h"
#include "introspection/common/text.h"
#include "introspection/common/xslt.h"
#include "introspection/wls/testing.h"

namespace jdbc_gen {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Vars = std::map<std::string, std::string>;

// The fixture domain home; `Generate` reads its descriptors from config/jdbc below this directory.
const std::string kFixture =
    std::string(VORQ_SOURCE_DIR) + "/introspection/testdata/generators/resources_domain";

// The order checks below rely on `items()` giving keys in the order they were written, since the
// expected blueprint order (AppDS, MultiDS, NoUserDS, EDNDataSource, ...) is not sorted.
std::vector<std::string> keysOf(const core::json::Value& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// SetUp prepares the XSLT processor, loads the fixture and points the global `Domain` at
// `domain_`, so a test can re-point it at a local domain and still rely on TearDown to clear it
// before the pointed-to domain goes away.
class JdbcGenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    common::PrepareSaxon();
    domain_ = wls::LoadDomain(kFixture);
    Domain = &domain_;
    Computed = true;
  }
  void TearDown() override { Domain = nullptr; }

  // Standard output is captured around the call so tests can compare the generator's messages;
  // `printed_` keeps only the most recent call's output.
  Generated generate(Vars& vars) {
    ::testing::internal::CaptureStdout();
    Generated generated = Generate(kFixture, vars);
    printed_ = ::testing::internal::GetCapturedStdout();
    return generated;
  }

  // The generator writes its stylesheet into the working directory, so each test gets a scratch
  // one of its own.
  common::testing::ScratchWorkDir dir_;
  wls::Domain domain_;
  std::string printed_;
};

// Seven of the fixture's data sources have descriptors and come out in config.xml order from a
// single Java start; MissingDS has none and is only reported.
TEST_F(JdbcGenTest, AllDataSourcesInConfigOrderWithTheirTargetsInOneJavaStart) {
  Vars vars;
  common::testing::JavaStartCounter counter(dir_.Path());
  Generated generated = generate(vars);
  // Exactly one start means all descriptors shared one processor run, not one run each.
  EXPECT_EQ(counter.Starts(), 1);
  core::json::Value blueprint = common::testing::ParseFragments(generated.blueprint);
  EXPECT_THAT(keysOf(blueprint),
              ElementsAre("zqj.wls.JdbcDataSource-AppDS", "zqj.wls.JdbcDataSource-MultiDS",
                          "zqj.wls.JdbcDataSource-NoUserDS", "zqj.wls.JdbcDataSource-EDNDataSource",
                          "zqj.wls.JdbcDataSource-SOADataSource", "zqj.wls.JdbcDataSource-mds-soa",
                          "zqj.wls.JdbcDataSource-SOADataSourceCopy"));
  EXPECT_EQ(blueprint["zqj.wls.JdbcDataSource-AppDS"]["properties"]["target"]["_value"],
            "app_cluster,AdminServer");
  // A data source without targets still gets a `target` property, with an empty value.
  EXPECT_EQ(blueprint["zqj.wls.JdbcDataSource-NoUserDS"]["properties"]["target"]["_value"], "");
  EXPECT_TRUE(generated.blueprint.ends_with("},"));
  // With `Computed` on, product data sources such as SOADataSource are generated like any other,
  // and `vars` stays empty.
  EXPECT_THAT(vars, IsEmpty());  // product data sources are described, not mined for RCU settings
  EXPECT_EQ(printed_, "Data source MissingDS has no descriptor in config/jdbc and is left out\n");
  // The stylesheet written for the run stays in the working directory after `Generate` returns.
  EXPECT_TRUE(std::filesystem::exists("jdbc2vorq.xslt"));
}

// The full AppDS node fixes the stylesheet's output byte for byte: the password becomes a
// reference into the rcu product's parameters, the password driver property shows "?", and
// backslashes, quotes and "&" in values come out as JSON escapes.
TEST_F(JdbcGenTest, DataSourceNodeTemplateKeepsSecretsOutAndValuesIntact) {
  Vars vars;
  core::json::Value blueprint = common::testing::ParseFragments(generate(vars).blueprint);
  EXPECT_EQ(
      core::json::Dump(blueprint["zqj.wls.JdbcDataSource-AppDS"]),
      R"({"id":"zqj.wls.JdbcDataSource-AppDS","name":"AppDS","type":"zqj.wls.JdbcDataSource",)"
      R"("properties":{"jdbcConnectionPoolParams":{"capacityIncrement":{"_value":"2"},)"
      R"("connectionCreationRetryFrequencySeconds":{"_value":"30"},)"
      R"("initialCapacity":{"_value":"1"},"maxCapacity":{"_value":"15"},)"
      R"("minCapacity":{"_value":"1"},"removeInfectedConnections":{"_value":"false"},)"
      R"("secondsToTrustAnIdlePoolConnection":{"_value":"10"},)"
      R"("testConnectionsOnReserve":{"_value":"true"},"testFrequencySeconds":{"_value":"120"},)"
      R"("testTableName":{"_value":"SQL SELECT 1"}},)"
      R"("jdbcDataSourceParams":{"globalTransactionsProtocol":{"_value":"TwoPhaseCommit"},)"
      R"("jndiName":{"_value":"jdbc/AppDS"}},)"
      R"("jdbcDriverParams":{"driverName":{"_value":"com.microsoft.sqlserver.jdbc.SQLServerXADataSource"},)"
      R"("url":{"_value":"jdbc:sqlserver://dbhost\\SQLEXPRESS;databaseName=\"orders\""},)"
      R"("param":[{"vorqId":{"_value":"password"},"value":{"_value":"?"}},)"
      R"({"vorqId":{"_value":"javax.net.ssl.trustStorePassword"},"value":{"_value":""}},)"
      R"({"vorqId":{"_value":"oracle.net.CONNECT_TIMEOUT"},"value":{"_value":"10000"}},)"
      R"({"vorqId":{"_value":"walletPassWordHint"},"value":{"_value":"{AES}p9QeTqZw2vN4="}},)"
      R"({"vorqId":{"_value":"dbPASSWORDFile"},"value":{"_value":""}},)"
      R"({"vorqId":{"_value":"applicationName"},)"
      R"("value":{"_value":"orders \"main\" \\ east \u0026 west"}}],)"
      R"("password":{"_value":"${[zqj.def.Product-rcu].param[db-password]}"}},)"
      R"("jdbcOracleParams":{"fanEnabled":{"_value":"false"},"onsNodes":{"_value":""}},)"
      R"("username":{"_value":"app_owner"},"vorqId":{"_value":"AppDS"},)"
      R"("name":{"_value":"AppDS"},"target":{"_value":"app_cluster,AdminServer"}},)"
      R"("requirements":{},"capabilities":{}})");
  // The clear-text value that the fixture descriptor holds must never reach the blueprint text.
  EXPECT_THAT(generate(vars).blueprint, Not(HasSubstr("s3cret-in-clear")));
}

// A multi data source lists its members comma-joined in `dataSources` and has an empty
// `jdbcDriverParams` object instead of driver settings.
TEST_F(JdbcGenTest, MultiDataSourceHasNoDriverPropertiesOfItsOwn) {
  Vars vars;
  core::json::Value blueprint = common::testing::ParseFragments(generate(vars).blueprint);
  EXPECT_EQ(
      core::json::Dump(blueprint["zqj.wls.JdbcDataSource-MultiDS"]["properties"]),
      R"({"jdbcConnectionPoolParams":{"testTableName":{"_value":""}},)"
      R"("jdbcDataSourceParams":{"algorithmType":{"_value":"Load-Balancing"},)"
      R"("dataSources":{"_value":"AppDS,NoUserDS"},"failoverRequestIfBusy":{"_value":"false"},)"
      R"("jndiName":{"_value":"jdbc/MultiDS"}},"jdbcDriverParams":{},)"
      R"("vorqId":{"_value":"MultiDS"},"name":{"_value":"MultiDS"},)"
      R"("target":{"_value":"app_cluster"}})");
}

// The model form is sorted by key in byte order, so "zqj.wls.JdbcDataSource-mds-soa" comes last:
// lowercase "m" sorts after every uppercase letter, including the "S" of SOADataSourceCopy.
TEST_F(JdbcGenTest, ModelFormListsUserAndUrlInKeyOrder) {
  Vars vars;
  std::string model = generate(vars).model;
  ASSERT_TRUE(model.ends_with(","));
  core::json::Value parsed = common::testing::ParseFragments(model);
  EXPECT_THAT(
      keysOf(parsed),
      ElementsAre("zqj.wls.JdbcDataSource-AppDS", "zqj.wls.JdbcDataSource-EDNDataSource",
                  "zqj.wls.JdbcDataSource-MultiDS", "zqj.wls.JdbcDataSource-NoUserDS",
                  "zqj.wls.JdbcDataSource-SOADataSource",
                  "zqj.wls.JdbcDataSource-SOADataSourceCopy", "zqj.wls.JdbcDataSource-mds-soa"));
  EXPECT_THAT(
      model,
      HasSubstr(
          R"("zqj.wls.JdbcDataSource-AppDS":{"id":"zqj.wls.JdbcDataSource-AppDS","name":"AppDS",)"
          R"("type":"zqj.wls.JdbcDataSource","properties":{"username":{"_value":"app_owner"},)"
          R"("jdbcDriverParams":{"url":{"_value":"jdbc:sqlserver://dbhost\\SQLEXPRESS;)"
          R"(databaseName=\"orders\""}}},"requirements":{},"capabilities":{}},)"));
  // A missing user name or URL appears as an empty value rather than a missing key, as the
  // NoUserDS and MultiDS entries show.
  EXPECT_EQ(parsed["zqj.wls.JdbcDataSource-NoUserDS"]["properties"]["username"]["_value"], "");
  EXPECT_EQ(
      parsed["zqj.wls.JdbcDataSource-MultiDS"]["properties"]["jdbcDriverParams"]["url"]["_value"],
      "");
}

// With `Computed` off, EDNDataSource, SOADataSource and mds-soa are dropped, while
// SOADataSourceCopy stays because `IsProductDS` only matches exact names.
TEST_F(JdbcGenTest, WithoutComputedProductDataSourcesOnlyGiveTheRcuSettings) {
  Computed = false;
  Vars vars;
  core::json::Value blueprint = common::testing::ParseFragments(generate(vars).blueprint);
  EXPECT_THAT(
      keysOf(blueprint),
      ElementsAre("zqj.wls.JdbcDataSource-AppDS", "zqj.wls.JdbcDataSource-MultiDS",
                  "zqj.wls.JdbcDataSource-NoUserDS", "zqj.wls.JdbcDataSource-SOADataSourceCopy"));
  // EDNDataSource comes first but has no URL; SOADataSource decides; mds-soa changes nothing.
  EXPECT_EQ(vars, (Vars{{"rcu.url", "jdbc:oracle:thin:@//soadb.example.com:1521/SOAPDB"},
                        {"rcu.prefix", "DEV"}}));
}

// The prefix comes from the property named exactly "user": "DEV_SOAINFRA_X" gives "DEV", a user
// without an underscore gives the whole user, and "User" or no properties give nothing.
TEST_F(JdbcGenTest, RcuPrefixIsTheUserUpToItsFirstUnderscore) {
  struct Case {
    std::vector<wls::Property> properties;
    std::string prefix;
  };
  const Case cases[] = {
      {{{"user", "DEV_SOAINFRA_X"}}, "DEV"},
      {{{"user", "SOAINFRA"}}, "SOAINFRA"},
      {{{"User", "IGNORED_X"}}, ""},
      {{}, ""},
  };
  // Each case's only data source is a product one, so with `Computed` off nothing is left to
  // transform: no Java start and an empty blueprint, yet the RCU settings are still taken from it.
  Computed = false;
  for (const Case& c : cases) {
    // A fresh domain per case keeps RCU settings from one case out of the next; `Domain` is
    // re-pointed each time.
    wls::Domain domain;
    domain.JdbcSystemResource.push_back(
        {.Name = "SOADataSource",
         .Details =
             wls::JdbcDataSource{.Name = "SOADataSource", .Property = c.properties, .Url = "u"}});
    Domain = &domain;
    Vars vars;
    common::testing::JavaStartCounter counter(dir_.Path());
    Generated generated = Generate(kFixture, vars);
    EXPECT_EQ(counter.Starts(), 0);
    EXPECT_EQ(generated.blueprint, "");
    // `operator[]` inserts an empty value for a missing key, so the empty expectations hold
    // whether the prefix was set to "" or never set.
    EXPECT_EQ(vars["rcu.prefix"], c.prefix);
    EXPECT_EQ(vars["rcu.url"], "u");
  }
}

// With no data sources the placeholder is replaced by nothing, the model is empty and Java is
// never started.
TEST_F(JdbcGenTest, NoDataSourcesNoTextAndNoJava) {
  wls::Domain empty;
  Domain = &empty;
  Vars vars;
  common::testing::JavaStartCounter counter(dir_.Path());
  Replaced replaced = Replace("[JDBC_PLACEHOLDER]", kFixture, vars);
  EXPECT_EQ(replaced.text, "[]");
  EXPECT_EQ(replaced.model, "");
  EXPECT_THAT(vars, IsEmpty());
  EXPECT_EQ(counter.Starts(), 0);
}

// Names and targets containing quotes and backslashes must be JSON-escaped where the generator
// fills its placeholders, or the fragments would not parse back to the original strings.
TEST_F(JdbcGenTest, TargetsAndNamesAreEscapedWherePlaceholdersStood) {
  std::string home = dir_.Path() + "/odd_domain";
  dir_.Write("odd_domain/config/jdbc/odd-jdbc.xml",
             R"(<jdbc-data-source xmlns="http://xmlns.oracle.com/weblogic/jdbc-data-source">)"
             R"(<name>Odd"DS\</name></jdbc-data-source>)");
  wls::Domain domain;
  domain.JdbcSystemResource.push_back(
      {.Name = "Odd\"DS\\",
       .Target = "c\\1,\"s\"",
       .Details = wls::JdbcDataSource{.File = "odd-jdbc.xml", .Name = "Odd\"DS\\"}});
  Domain = &domain;
  Vars vars;
  Generated generated = Generate(home, vars);
  core::json::Value blueprint = common::testing::ParseFragments(generated.blueprint);
  const core::json::Value& node = blueprint["zqj.wls.JdbcDataSource-Odd\"DS\\"];
  EXPECT_EQ(node["properties"]["target"]["_value"], "c\\1,\"s\"");
  EXPECT_EQ(node["properties"]["vorqId"]["_value"], "Odd\"DS\\");
  EXPECT_EQ(
      common::testing::ParseFragments(generated.model)["zqj.wls.JdbcDataSource-Odd\"DS\\"]["name"],
      "Odd\"DS\\");
}

// The stylesheet escapes as core::json::Quote does, so that the generator finds the placeholders
// it builds from config.xml names.
TEST_F(JdbcGenTest, StylesheetEscapesStringsAsTheProgramsJsonWriter) {
  std::string value = "a<b>c&d\te\rf\xE2\x80\xA8g\\h\"i \xC3\xA9 \xF0\x9F\x98\x80";
  dir_.Write("esc_domain/config/jdbc/esc-jdbc.xml",
             R"(<jdbc-data-source xmlns="http://xmlns.oracle.com/weblogic/jdbc-data-source">)"
             R"(<name>E</name><jdbc-driver-params><properties><property><name>p</name>)"
             R"(<value>a&lt;b&gt;c&amp;d&#9;e&#13;f&#x2028;g\h"i )"
             "\xC3\xA9 \xF0\x9F\x98\x80</value>"
             R"(</property></properties></jdbc-driver-params></jdbc-data-source>)");
  wls::Domain domain;
  domain.JdbcSystemResource.push_back(
      {.Name = "E", .Details = wls::JdbcDataSource{.File = "esc-jdbc.xml", .Name = "E"}});
  Domain = &domain;
  Vars vars;
  std::string blueprint = Generate(dir_.Path() + "/esc_domain", vars).blueprint;
  EXPECT_THAT(blueprint,
              HasSubstr(R"("value":{"_value":")" + common::JsonStringContent(value) + "\"}"));
}

// For each descriptor, the batch output must equal what a run over that descriptor alone gives, so
// no fragment depends on its neighbours in the batch.
TEST_F(JdbcGenTest, EachFragmentIsWhatTheDescriptorGivesOnItsOwn) {
  std::vector<std::string> files;
  for (const wls::JdbcSystemResource& resource : domain_.JdbcSystemResource) {
    if (resource.Details) files.push_back(kFixture + "/config/jdbc/" + resource.Details->File);
  }
  // An empty message is passed because the test writes the stylesheet itself before the direct
  // processor calls.
  common::EnsureAsset(jdbcXslt, "");
  common::XsltBatch batch = common::ProcessXsltJavaOverFiles(jdbcXslt, files);
  ASSERT_TRUE(batch.ok);
  ASSERT_EQ(batch.outputs.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(batch.outputs[i], common::ProcessXsltJava(jdbcXslt, files[i]).output) << files[i];
  }
}

// A stylesheet already present in the working directory is not overwritten; its output for the one
// data source comes back verbatim as the blueprint.
TEST_F(JdbcGenTest, AStylesheetInTheWorkingDirectoryIsUsedAsItIs) {
  dir_.Write(jdbcXslt,
             R"(<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">)"
             R"(<xsl:output method="text"/><xsl:template match="/">"k":{"id":"mine"},)"
             R"(</xsl:template></xsl:stylesheet>)");
  wls::Domain domain;
  domain.JdbcSystemResource.push_back(
      {.Name = "AppDS", .Details = wls::JdbcDataSource{.File = "AppDS-jdbc.xml", .Name = "AppDS"}});
  Domain = &domain;
  Vars vars;
  EXPECT_EQ(Generate(kFixture, vars).blueprint, R"("k":{"id":"mine"},)");
}

// A truncated descriptor makes the processor run fail, and the generator exits with status 1; the
// printed output names the file and ends with the two "exit status 2" lines.
TEST_F(JdbcGenTest, FailedStylesheetRunEndsWithStatusOne) {
  dir_.Write("bad_domain/config/jdbc/bad-jdbc.xml", "<jdbc-data-source><name>");
  wls::Domain domain;
  domain.JdbcSystemResource.push_back(
      {.Name = "Bad", .Details = wls::JdbcDataSource{.File = "bad-jdbc.xml", .Name = "Bad"}});
  Domain = &domain;
  Vars vars;
  std::string printed =
      wls::testing::ExpectExit(1, [&] { Generate(dir_.Path() + "/bad_domain", vars); });
  EXPECT_THAT(printed, HasSubstr("bad-jdbc.xml"));
  EXPECT_TRUE(printed.ends_with("exit status 2\nexit status 2\n")) << printed;
}

// Empty text, or text holding only separators and whitespace, gives an empty model rather than a
// parse failure.
TEST(GenerateModelChanges, EmptyBlueprintGivesEmptyModel) {
  EXPECT_EQ(generateModelChanges(""), "");
  EXPECT_EQ(generateModelChanges(", \n"), "");
}

// Entries are re-sorted ("a" before "b"), missing name, type, user name and URL are filled with
// empty strings, other properties such as `driverName` and `vorqId` are dropped, and the trailing
// whitespace, newline and comma are stripped before parsing.
TEST(GenerateModelChanges, KeepsOnlyIdentityUserAndUrlAndStripsTrailingSeparators) {
  EXPECT_EQ(
      generateModelChanges(
          R"("b":{"ID":"b","name":"B","type":"t","properties":{"username":{"_value":"u"},)"
          R"("jdbcDriverParams":{"url":{"_value":"x\\y"},"driverName":{"_value":"d"}},)"
          R"("vorqId":{"_value":"B"}}},"a":{"id":"a"},  )"
          "\n,"),
      R"("a":{"id":"a","name":"","type":"","properties":{"username":{"_value":""},)"
      R"("jdbcDriverParams":{"url":{"_value":""}}},"requirements":{},"capabilities":{}},)"
      R"("b":{"id":"b","name":"B","type":"t","properties":{"username":{"_value":"u"},)"
      R"("jdbcDriverParams":{"url":{"_value":"x\\y"}}},"requirements":{},"capabilities":{}},)");
}

// The printed message shows the text after the trailing comma is removed and braces are added:
// `"a":{"id":"a"}}` becomes `{"a":{"id":"a"}}}`, which fails on the extra brace, and a numeric id
// fails on its type.
TEST(GenerateModelChanges, UndecodableTextEndsWithStatus255) {
  struct Case {
    std::string blueprint;
    std::string expected;
  };
  const Case cases[] = {
      {R"("a":{"id":"a"}})", "There was a problem parsing the JDBC\n{\"a\":{\"id\":\"a\"}}}\n"},
      {R"("a":{"id":7},)",
       "There was a problem parsing the JDBC\n{\"a\":{\"id\":7}}\n"
       "json: cannot decode number into field id of type string\n"},
  };
  for (const Case& c : cases) {
    std::string printed = wls::testing::ExpectExit(255, [&] { generateModelChanges(c.blueprint); });
    EXPECT_TRUE(printed.starts_with(c.expected)) << printed;
  }
}

// Only exact, case-sensitive names match: a suffix ("SOADataSourceCopy"), another case or the
// empty name do not.
TEST(IsProductDS, ExactCaseSensitiveNames) {
  EXPECT_TRUE(IsProductDS("SOADataSource"));
  EXPECT_TRUE(IsProductDS("mds-ESS_MDS_DS"));
  EXPECT_FALSE(IsProductDS("SOADataSourceCopy"));
  EXPECT_FALSE(IsProductDS("soadatasource"));
  EXPECT_FALSE(IsProductDS(""));
}

}  // namespace
}  // namespace jdbc_gen
