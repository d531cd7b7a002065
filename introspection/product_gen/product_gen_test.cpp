/*
 * Checks Generate end to end against fixture domains and against small domains written into a
 * scratch directory, then checks each step: version mapping, product matching, catalog choice and
 * where the data files come from. Every test opens a ScratchWorkDir. The data-file tests treat its
 * directory as both the working directory and, under home, the per-user location, so only files
 * written there change which products.json or product-catalog.json is read. The helpers build XML
 * snippets that writeDomain places under domain/ and loads.
 */
#include "introspection/product_gen/product_gen.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "introspection/common/testing.h"
#include "introspection/wls/testing.h"

namespace product_gen {
namespace {

using common::testing::ParseFragments;
using common::testing::ScratchWorkDir;
using wls::testing::ExpectExit;
using wls::testing::FixtureDomain;

// Keys in iteration order, compared by the tests to check the order in which nodes were appended.
std::vector<std::string> keysOf(const core::json::Value& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Every location starts with /fmw/product/, so matching depends only on the suffix taken from the
// template mapping.
std::string extension(const std::string& jar, const std::string& name, const std::string& version) {
  return "<extention-template-ref location='/fmw/product/" + jar + "' name='" + name +
         "' version='" + version + "'/>";
}

std::string component(const std::string& name, const std::string& version) {
  return "<install-comp-ref name='" + name + "' version='" + version + "'/>";
}

// Puts a server into a server group; together with server(), which ties a server to a cluster, the
// tests use it to give products their clusters.
std::string serverGroup(const std::string& group, const std::string& server) {
  return "<server-group name='" + group + "'><server-name>" + server +
         "</server-name></server-group>";
}

std::string server(const std::string& name, const std::string& cluster) {
  return "<server><name>" + name + "</name><cluster>" + cluster + "</cluster></server>";
}

// A domain home in the scratch directory, loaded.
struct TestDomain {
  std::string home;
  wls::Domain domain;
};

TestDomain writeDomain(const ScratchWorkDir& dir, const std::string& version,
                       const std::string& configBody, const std::string& domainInfoBody,
                       const std::string& groups = "") {
  // config.xml and domain-info.xml are rewritten on each call, while config-groups.xml is written
  // only when groups are given.
  dir.Write("domain/config/config.xml", "<domain><configuration-version>" + version +
                                            "</configuration-version>" + configBody + "</domain>");
  dir.Write("domain/init-info/domain-info.xml",
            "<domain-info>" + domainInfoBody + "</domain-info>");
  if (!groups.empty()) {
    dir.Write("domain/init-info/config-groups.xml", "<config-groups-model><domain-topology>" +
                                                        groups +
                                                        "</domain-topology></config-groups-model>");
  }
  std::string home = dir.Path() + "/domain";
  return {home, wls::LoadDomain(home)};
}

TEST(Generate, FindsSoaBpmAndServiceBusOfTheSoaOsbFixture) {
  ScratchWorkDir dir;
  wls::Domain domain = wls::LoadDomain(FixtureDomain("soa-osb-12213_domain"));
  // The preset rcu.url entry must survive, since Generate only adds variables.
  GeneratedVars vars = {{"rcu.url", "kept"}};
  Fragments fragments = Generate(domain, false, FixtureDomain("soa-osb-12213_domain"), vars);

  core::json::Value products = ParseFragments(fragments.products);
  // Found products come out in id order between the fixed admin and RCU nodes and the Java and
  // Fusion Middleware nodes.
  EXPECT_EQ(keysOf(products), (std::vector<std::string>{
                                  "zqj.def.Product-wls-admin", "zqj.def.Product-rcu",
                                  "zqj.def.Product-bpm", "zqj.def.Product-osb",
                                  "zqj.def.Product-soa", "zqj.def.Product-java", "zqj.wls.Fmw-1"}));
  EXPECT_EQ(
      core::json::Dump(products["zqj.def.Product-wls-admin"]),
      R"({"id":"zqj.def.Product-wls-admin","name":"Admin Server","type":"zqj.def.Product",)"
      R"("properties":{"vorqId":{"_value":"wls-admin"}},"requirements":{},"capabilities":{}})");
  EXPECT_EQ(
      core::json::Dump(products["zqj.def.Product-soa"]),
      R"({"id":"zqj.def.Product-soa","name":"Oracle SOA Suite","type":"zqj.def.Product",)"
      R"("properties":{"vorqId":{"_value":"soa"},"param":[]},"requirements":{},"capabilities":{}})");
  EXPECT_EQ(core::json::Dump(products["zqj.def.Product-java"]["properties"]),
            R"({"home":{"_value":"/usr/java/latest"},"vorqId":{"_value":"java"}})");
  EXPECT_EQ(
      core::json::Dump(products["zqj.wls.Fmw-1"]),
      R"({"id":"zqj.wls.Fmw-1","name":"Fusion Middleware","type":"zqj.wls.Fmw",)"
      R"("properties":{"version":{"_value":"12.2.1.3.0"},"catalog":{"_value":"soa"},)"
      R"("home":{"_value":"/u01/app/oracle/product/fmw"}},"requirements":{},"capabilities":{}})");

  core::json::Value clusters = ParseFragments(fragments.clusters);
  // bpm is kept but has no cluster node.
  EXPECT_EQ(keysOf(clusters),
            (std::vector<std::string>{"zqj.wls.Cluster-osb", "zqj.wls.Cluster-soa"}));
  EXPECT_EQ(core::json::Dump(clusters["zqj.wls.Cluster-soa"]),
            R"({"id":"zqj.wls.Cluster-soa","name":"soa_cluster","type":"zqj.wls.Cluster",)"
            R"("properties":{"vorqId":{"_value":"soa"},"name":{"_value":"soa_cluster"}},)"
            R"("requirements":{},"capabilities":{"zqj.def.Product":["zqj.def.Product-soa"]}})");

  const std::string kept = R"("zqj.def.Product-bpm","zqj.def.Product-osb","zqj.def.Product-soa")";
  EXPECT_EQ(fragments.targeting, kept + R"(,"zqj.def.Product-wls-admin")");
  // The expected map lists keys in sorted order, matching std::map.
  EXPECT_EQ(vars, (GeneratedVars{{"cluster.osb_cluster.product", "osb"},
                                 {"cluster.soa_cluster.product", "soa"},
                                 {"rcu.url", "kept"},
                                 {"targeting", kept},
                                 {"targeting.has-as", fragments.targeting}}));
}

TEST(Generate, TheCloudServiceVariantLeavesOutTheServiceBus) {
  ScratchWorkDir dir;
  wls::Domain domain = wls::LoadDomain(FixtureDomain("soa-osb-12213_domain"));
  GeneratedVars vars;
  // The cloud-service flag drops the Service Bus from every fragment and from the variables.
  Fragments fragments = Generate(domain, true, FixtureDomain("soa-osb-12213_domain"), vars);
  EXPECT_EQ(fragments.targeting,
            R"("zqj.def.Product-bpm","zqj.def.Product-soa","zqj.def.Product-wls-admin")");
  EXPECT_FALSE(ParseFragments(fragments.products).contains("zqj.def.Product-osb"));
  EXPECT_FALSE(ParseFragments(fragments.clusters).contains("zqj.wls.Cluster-osb"));
  EXPECT_FALSE(vars.contains("cluster.osb_cluster.product"));
}

TEST(Generate, An11gSoaDomainWithoutServerGroupsKeepsNoProduct) {
  ScratchWorkDir dir;
  wls::Domain domain = wls::LoadDomain(FixtureDomain("soa-11117_domain"));
  GeneratedVars vars;
  Fragments fragments = Generate(domain, false, FixtureDomain("soa-11117_domain"), vars);
  // No found product has a discovered cluster and none is bpm, so only the admin is targeted and
  // no cluster variable is set.
  EXPECT_EQ(fragments.targeting, R"("zqj.def.Product-wls-admin")");
  EXPECT_EQ(fragments.clusters, "");
  EXPECT_EQ(vars, (GeneratedVars{{"targeting", ""}, {"targeting.has-as", fragments.targeting}}));
  core::json::Value products = ParseFragments(fragments.products);
  // Four nodes remain: admin server, RCU, Java and Fusion Middleware.
  EXPECT_EQ(products.size(), 4u);
  // The catalog still reads soa because it is chosen from the found products before the cluster
  // filter.
  EXPECT_EQ(core::json::Dump(products["zqj.wls.Fmw-1"]["properties"]),
            R"({"version":{"_value":"11.1.1.7.0"},"catalog":{"_value":"soa"},)"
            R"("home":{"_value":"/u01/app/oracle/product/Middleware"}})");
}

TEST(Generate, APlainDomainGetsTheFixedNodesAndTheWlsCatalog) {
  ScratchWorkDir dir;
  TestDomain plain = writeDomain(dir, "12.2.1.3.0", "", "");
  GeneratedVars vars;
  Fragments fragments = Generate(plain.domain, false, plain.home, vars);
  EXPECT_EQ(fragments.targeting, R"("zqj.def.Product-wls-admin")");
  // The admin id is 25 characters plus two quotes, 27 in all, with no leading comma.
  EXPECT_EQ(fragments.targeting.size(), 27u);
  EXPECT_EQ(vars["targeting"], "");
  // No found product gives the wls catalog, and no discovered home leaves the home property out.
  EXPECT_EQ(core::json::Dump(ParseFragments(fragments.products)["zqj.wls.Fmw-1"]["properties"]),
            R"({"version":{"_value":"12.2.1.3.0"},"catalog":{"_value":"wls"}})");
}

TEST(Generate, KeepsBpmWithoutAClusterAndDropsProductsWithoutOne) {
  ScratchWorkDir dir;
  // Servers s1 and b1 share cluster shared, and server groups place soa on s1 and bam on b1. The
  // other templates get no server group.
  TestDomain test = writeDomain(
      dir, "12.2.1.3.0", server("s1", "shared") + server("b1", "shared"),
      extension("common/templates/wls/oracle.soa_template.jar", "Oracle SOA Suite", "12.2.1.3.0") +
          extension("common/templates/wls/oracle.bpm_template.jar", "Oracle BPM Suite",
                    "12.2.1.3.0") +
          extension("common/templates/wls/oracle.bam.server_template.jar",
                    "Oracle Business Activity Monitoring", "12.2.1.3.0") +
          extension("common/templates/wls/oracle.osb_template.jar", "Oracle Service Bus",
                    "12.2.1.3.0") +
          extension("common/templates/wls/oracle.mft_template_12.1.3.0.jar",
                    "Oracle Managed File Transfer", "12.1.3.0"),
      serverGroup("SOA-MGD-SVRS", "s1") + serverGroup("BAM12-MGD-SVRS-ONLY", "b1"));
  GeneratedVars vars;
  Fragments fragments = Generate(test.domain, false, test.home, vars);
  // bam and soa are kept through cluster shared and bpm without a cluster; the other templates do
  // not reach the targeting.
  EXPECT_EQ(fragments.targeting,
            R"("zqj.def.Product-bam","zqj.def.Product-bpm","zqj.def.Product-soa",)"
            R"("zqj.def.Product-wls-admin")");
  core::json::Value clusters = ParseFragments(fragments.clusters);
  EXPECT_EQ(keysOf(clusters),
            (std::vector<std::string>{"zqj.wls.Cluster-bam", "zqj.wls.Cluster-soa"}));
  EXPECT_EQ(clusters["zqj.wls.Cluster-bam"]["name"], "shared");
  EXPECT_EQ(clusters["zqj.wls.Cluster-soa"]["name"], "shared");
  // Both products write the same variable in id order, bam then soa, so soa is left.
  EXPECT_EQ(vars["cluster.shared.product"], "soa");
  // Three entries: cluster.shared.product, targeting and targeting.has-as.
  EXPECT_EQ(vars.size(), 3u);

  // Without any server no cluster is discovered, so soa is dropped while bpm stays.
  TestDomain noSoaCluster = writeDomain(
      dir, "12.2.1.3.0", "",
      extension("common/templates/wls/oracle.soa_template.jar", "Oracle SOA Suite", "12.2.1.3.0") +
          extension("common/templates/wls/oracle.bpm_template.jar", "Oracle BPM Suite",
                    "12.2.1.3.0"));
  vars.clear();
  fragments = Generate(noSoaCluster.domain, false, noSoaCluster.home, vars);
  EXPECT_EQ(fragments.targeting, R"("zqj.def.Product-bpm","zqj.def.Product-wls-admin")");
  EXPECT_EQ(fragments.clusters, "");
}

TEST(GetFmwVersion, MapsThe11gWebLogicReleasesOnly) {
  // Rows show that DomainVersion decides only when ConfigurationVersion is empty and that the
  // component version matters only for 10.3.6.0. Unmapped versions, including the empty one, pass
  // through.
  const struct {
    const char* configurationVersion;
    const char* domainVersion;
    const char* componentVersion;
    const char* expected;
  } cases[] = {
      {"", "10.3.6.0", "11.1.1.6.0", "11.1.1.6.0"},
      {"", "10.3.6.0", "11.1.1.7.0", "11.1.1.7.0"},
      {"10.3.6.0", "", "", "11.1.1.7.0"},
      {"10.3.5.0", "", "", "11.1.1.5.0"},
      {"10.3.4.0", "10.3.6.0", "", "11.1.1.4.0"},
      {"10.3.3.0", "", "", "10.3.3.0"},
      {"", "12.2.1.2.0", "", "12.2.1.2.0"},
      {"12.2.1.3.0", "10.3.6.0", "", "12.2.1.3.0"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    wls::Domain domain;
    domain.ConfigurationVersion = c.configurationVersion;
    domain.DomainVersion = c.domainVersion;
    domain.DomainInfo.InstallCompRef.push_back({c.componentVersion, "", "", "oracle.jrf"});
    EXPECT_EQ(getFmwVersion(domain), c.expected) << c.configurationVersion << c.domainVersion;
  }
}

TEST(DetermineProducts, MatchesTemplatesByPathVersionAndNameAndComponentsByName) {
  ScratchWorkDir dir;
  ProductTemplateCatalog builtIn = loadProductInfo();
  // Rows cover these cases: a wrong display name finds nothing, and a template version outside the
  // listed prefixes finds nothing. A matching install component finds soa even beside a template
  // of another name. The bam component at 12.2.1.3.0 finds nothing.
  const struct {
    std::string domainInfo;
    std::string fmwVersion;
    FoundProducts expected;
  } cases[] = {
      {extension("common/templates/wls/oracle.soa_template.jar", "Oracle SOA Suite", "12.2.1.3.0"),
       "12.2.1.3.0",
       {{"soa", "Oracle SOA Suite"}}},
      {extension("common/templates/wls/oracle.soa_template.jar", "SOA", "12.2.1.3.0"),
       "12.2.1.3.0",
       {}},
      {extension("common/templates/wls/oracle.soa_template.jar", "Oracle SOA Suite", "12.1.3.0"),
       "12.1.3.0.0",
       {}},
      {component("oracle.integration.soainfra", "11.1.1.7.0") +
           extension("common/templates/wls/oracle.soa_template.jar", "Other", "1"),
       "11.1.1.7.0",
       {{"soa", "Oracle SOA Suite"}}},
      {component("oracle.integration.bam", "12.2.1.3.0"), "12.2.1.3.0", {}},
  };
  for (const auto& c : cases) {
    std::string error;
    wls::DomainInfo info;
    ASSERT_TRUE(wls::ParseDomainInfo("<d>" + c.domainInfo + "</d>", info, error)) << error;
    // An empty Domain keeps the policy-manager rule out of these cases.
    EXPECT_EQ(determineProducts(wls::Domain(), info, builtIn, c.fmwVersion), c.expected)
        << c.domainInfo;
  }
}

TEST(DetermineProducts, FindsThePolicyManagerByItsDeploymentOnOlder11gReleases) {
  ScratchWorkDir dir;
  ProductTemplateCatalog builtIn = loadProductInfo();
  wls::Domain domain;
  domain.Server.push_back({"wsm1", "wsm_cluster", ""});
  // The wsm-pm deployment targets the cluster of server wsm1, so a wsm cluster can be discovered.
  domain.AppDeployment.push_back({"wsm-pm", "", "", "", "wsm_cluster"});
  EXPECT_EQ(determineProducts(domain, {}, builtIn, "11.1.1.5.0"),
            (FoundProducts{{"wsm", "Oracle WSM Policy Manager"}}));
  EXPECT_EQ(determineProducts(domain, {}, builtIn, "11.1.1.4.0").size(), 1u);
  // 11.1.1.7.0 is not one of the older releases, so the deployment alone finds nothing.
  EXPECT_EQ(determineProducts(domain, {}, builtIn, "11.1.1.7.0"), FoundProducts());
  // Retargeted at AdminServer, the deployment gives no wsm cluster and the product is not found.
  domain.AppDeployment[0].Target = "AdminServer";
  EXPECT_EQ(determineProducts(domain, {}, builtIn, "11.1.1.5.0"), FoundProducts());
}

TEST(DetermineProductCatalog, TakesTheFirstCatalogVersionListingAFoundProduct) {
  ScratchWorkDir dir;
  std::vector<ProductCatalog> builtIn = loadProductCatalog();
  // The built-in catalog file holds ten catalogs.
  ASSERT_EQ(builtIn.size(), 10u);
  const struct {
    FoundProducts found;
    const char* version;
    const char* expected;
  } cases[] = {
      {{{"soa", ""}}, "12.2.1.3.0", "soa"}, {{{"wsm", ""}}, "12.2.1.2.0", "soa"},
      {{{"wsm", ""}}, "12.2.1.3.0", "soa"}, {{{"mft", ""}}, "12.1.3.0.0", "soa"},
      {{{"soa", ""}}, "12.2.1.4.0", "wls"}, {{}, "12.2.1.3.0", "wls"},
      {{{"ccb", ""}}, "2.4.0.2", "ccb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(determineProductCatalog(c.found, builtIn, c.version), c.expected) << c.version;
  }
}

TEST(DataFiles, TheUserCopyComesBeforeTheWorkingDirectoryAndTheBuiltInList) {
  ScratchWorkDir dir;
  // The user copy spells the member Products, and the test expects it to decode just like the
  // lower-case one.
  const std::string mine = R"({"Products":{"soa":"mine"}})";
  const std::string working = R"({"products":{"soa":"working"}})";
  // With neither copy present the built-in list answers.
  EXPECT_EQ(loadProductInfo().Products["soa"], "Oracle SOA Suite");
  dir.Write("products.json", working);
  EXPECT_EQ(loadProductInfo().Products["soa"], "working");
  dir.Write("home/.vorq/introspection/products.json", mine);
  EXPECT_EQ(loadProductInfo().Products["soa"], "mine");

  EXPECT_EQ(loadProductCatalog().front().ID, "axway-api-management");
  // product-catalog.json takes no per-user copy, so this file changes nothing.
  dir.Write("home/.vorq/introspection/product-catalog.json", R"([{"id":"ignored"}])");
  EXPECT_EQ(loadProductCatalog().front().ID, "axway-api-management");
  // A working-directory copy replaces the built-in catalog completely, here with one catalog.
  dir.Write("product-catalog.json",
            R"([{"ID":"own","versions":[{"id":"1","products":[{"id":"x"}]}]}])");
  std::vector<ProductCatalog> own = loadProductCatalog();
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].Versions[0].Products, std::vector<std::string>{"x"});
}

TEST(DataFiles, UnreadableOrMalformedFilesEndWithStatus255) {
  ScratchWorkDir dir;
  // A directory passes the existence check, so reading is attempted and fails with the reader's
  // reason.
  std::filesystem::create_directories(dir.Path() + "/products.json");
  EXPECT_EQ(ExpectExit(255, [] { loadProductInfo(); }),
            "Error reading products.json file: read products.json: is a directory");
  std::filesystem::remove(dir.Path() + "/products.json");

  // A numeric id fails decoding. The first 60 characters are the 54-character problem line, its
  // newline and the start of the decoder's reason.
  dir.Write("products.json", R"({"templates":{"a":{"id":1}}})");
  EXPECT_EQ(ExpectExit(255, [] { loadProductInfo(); }).substr(0, 60),
            "This was a problem parsing the product template mapper\njson:");
  // Unparseable text takes the ParseError path to the same leading line.
  dir.Write("products.json", "{");
  EXPECT_TRUE(ExpectExit(255, [] {
                loadProductInfo();
              }).starts_with("This was a problem parsing the product template mapper\n"));

  std::filesystem::create_directories(dir.Path() + "/product-catalog.json");
  EXPECT_EQ(ExpectExit(255, [] { loadProductCatalog(); }),
            "Error reading product-catalog.json file: read product-catalog.json: is a directory");
  std::filesystem::remove(dir.Path() + "/product-catalog.json");
  // An object where an array is required is a type error, and fail ends the printed message with a
  // newline.
  dir.Write("product-catalog.json", R"({"id":"not a list"})");
  std::string printed = ExpectExit(255, [] { loadProductCatalog(); });
  EXPECT_TRUE(printed.starts_with("This was a problem parsing the product catalog\n")) << printed;
  EXPECT_TRUE(printed.ends_with("\n"));
}

}  // namespace
}  // namespace product_gen
