// The two domain stylesheets, run by the real XSLT processor on fixture domains.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/json.h"
#include "introspection/common/assets.h"
#include "introspection/common/testing.h"
#include "introspection/common/xslt.h"

namespace introspect {
namespace {

using core::json::Value;
namespace fs = std::filesystem;

// VORQ_SOURCE_DIR names the source tree root. Every fixture domain and stylesheet path in these
// tests is built from it, so the tests read the checked-in files directly.
const std::string kSource = VORQ_SOURCE_DIR;
const std::string kRichDomain = kSource + "/introspection/introspect/testdata/rich_domain";
const std::string kSoaDomain = kSource + "/introspection/testdata/domains/soa12213-cfl_domain";
const std::string kOnpremDomain =
    kSource + "/introspection/testdata/domains/wls12214-operator-onprem_domain";

// Runs a stylesheet of the source tree as the introspection does, with the built-in processor.
std::string transform(const std::string& stylesheet, const std::string& domainHome,
                      const common::XsltParams& params) {
  // A scratch working directory is held for the whole call, and the processor is prepared before
  // each run. The JSON-string test below follows the same order.
  common::testing::ScratchWorkDir scratch;
  common::PrepareSaxon();
  // The stylesheet is run over the fixture's config/config.xml, and params are passed in as
  // stylesheet parameters such as independent-as.
  common::XsltRun run = common::ProcessXsltJavaWithParams(
      kSource + "/introspection/data/" + stylesheet, domainHome + "/config/config.xml", params);
  // A failed run marks the test failed without stopping it. Whatever output the run carries is
  // still returned, so later parsing and comparisons also report the failure.
  EXPECT_TRUE(run.ok) << run.error;
  return run.output;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  // Searching resumes after the inserted text (at + to.size()), so a replacement that contains
  // `from` is not replaced again. For example, replacing "A" with "AA" in "A" gives "AA": the next
  // search starts at 2 and finds nothing.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Fills the placeholders the way the driver does when no product and no resource was found.
Value parseWithPlaceholdersFilled(std::string text) {
  // These placeholders sit where generated entries would be spliced in, such as the JCA adapter
  // entries that each end in a comma. Erasing them models a domain that has none of these
  // resources.
  for (const char* line : {"PRODUCTS_PLACEHOLDER", "CLUSTERS_PLACEHOLDER", "JDBC_PLACEHOLDER",
                           "JCA_PLACEHOLDER", "JMS_PLACEHOLDER"})
    replaceAll(text, line, "");
  replaceAll(text, "TARGETING_PLACEHOLDER", "\"zqj.def.Product-wls-admin\"");
  // PRODUCT_TARGETING_AS must be handled before PRODUCT_TARGETING, which is its prefix. In the
  // other order the "_AS" would be left behind as stray text and the JSON would not parse.
  replaceAll(text, "PRODUCT_TARGETING_AS", "\"zqj.def.Product-wls-admin\"");
  replaceAll(text, "PRODUCT_TARGETING", "");
  return core::json::Parse(text);
}

Value blueprint(const std::string& domainHome, const common::XsltParams& params = {}) {
  return parseWithPlaceholdersFilled(transform("config2vorq.xslt", domainHome, params));
}

Value model(const std::string& domainHome, const common::XsltParams& params = {}) {
  return parseWithPlaceholdersFilled(transform("config2model.xslt", domainHome, params));
}

// Both stylesheets put their node templates at this path, in one object keyed by template id.
const Value& templates(const Value& document) {
  return document["initialVersion"]["serviceTemplate"]["nodeTemplates"];
}

// The expected key lists in the tests are not sorted (SOAJMSJDBCStore comes before
// BPMJMSJDBCStore), so comparing these keys checks the order in which the stylesheet wrote the
// templates.
std::vector<std::string> keys(const Value& object) {
  std::vector<std::string> result;
  for (auto it = object.begin(); it != object.end(); ++it) result.push_back(it.key());
  return result;
}

std::string paramValue(const Value& params, const std::string& name) {
  for (const Value& param : params)
    if (param["vorqId"]["_value"] == name) return param["value"]["_value"].get<std::string>();
  return "<absent>";
}

TEST(BlueprintStylesheet, RealSoaDomainLeavesOutProductResources) {
  // The raw text is inspected before any placeholder is filled. The SOA domain's product resources
  // are left to the driver, so the placeholders must still be in the output, and PRODUCT_TARGETING
  // must not appear at all with independent-as false.
  std::string text = transform("config2vorq.xslt", kSoaDomain, {{"independent-as", "false"}});
  for (const char* placeholder :
       {"PRODUCTS_PLACEHOLDER", "CLUSTERS_PLACEHOLDER", "JDBC_PLACEHOLDER", "JCA_PLACEHOLDER",
        "JMS_PLACEHOLDER", "TARGETING_PLACEHOLDER"})
    EXPECT_NE(text.find(placeholder), std::string::npos) << placeholder;
  EXPECT_EQ(text.find("PRODUCT_TARGETING"), std::string::npos);

  Value nodes = templates(parseWithPlaceholdersFilled(text));
  EXPECT_EQ(keys(nodes), (std::vector<std::string>{
                             "zqj.wls.AdminServer-1",
                             "zqj.wls.JdbcStore-SOAJMSJDBCStore",
                             "zqj.wls.JdbcStore-BPMJMSJDBCStore",
                             "zqj.wls.JdbcStore-UMSJMSJDBCStore",
                             "zqj.wls.FileStore-mds-ESS_MDS_DS",
                             "zqj.wls.SecurityConfiguration-cfl_domain",
                             "zqj.wls.wm.WorkManager-weblogic.wsee.mdb.DispatchPolicy",
                             "zqj.wls.Domain-1",
                             "zqj.infra.ComputeGroup-1",
                             "zqj.def.Product-weblogic",
                             "zqj.def.Product-Maven",
                             "zqj.def.Custom-1",
                         }));
  const Value& admin = nodes["zqj.wls.AdminServer-1"];
  EXPECT_EQ(admin["name"], "AdminServer");
  EXPECT_EQ(admin["properties"]["log"], Value::parse(R"({"logFileSeverity":{"_value":"Notice"}})"));
  EXPECT_EQ(admin["properties"]["webServer"]["log"]["elfFields"]["_value"],
            "date time cs-method ctx-ecid ctx-rid cs-uri sc-status bytes");
  // Even an empty server-start argument string appears as an empty _value instead of being left
  // out.
  EXPECT_EQ(admin["properties"]["serverStart"], Value::parse(R"({"arguments":{"_value":""}})"));
  EXPECT_EQ(nodes["zqj.def.Product-Maven"]["properties"]["home"]["_value"],
            "${[zqj.wls.Fmw-1].home}/oracle_common/modules/org.apache.maven_3.2.5");
  // With independent-as false there is one compute group. Its capability list holds exactly the
  // text that TARGETING_PLACEHOLDER was filled with, which shows where that placeholder stood.
  EXPECT_EQ(nodes["zqj.infra.ComputeGroup-1"]["capabilities"],
            Value::parse(R"({"zqj.def.Product":["zqj.def.Product-wls-admin"]})"));
  EXPECT_EQ(paramValue(nodes["zqj.def.Custom-1"]["properties"]["param"],
                       "disable.12c.aserver.machine.generation"),
            "true");
}

TEST(BlueprintStylesheet, RichDomainKeepsHostileValuesIntact) {
  // Backslashes, quotes, a newline and a tab in configuration values must come back unchanged
  // after the JSON round trip, which only holds if the stylesheet escapes each of them.
  Value nodes = templates(blueprint(kRichDomain, {{"independent-as", "false"}}));
  const Value& start = nodes["zqj.wls.AdminServer-1"]["properties"]["serverStart"];
  EXPECT_EQ(start["classPath"]["_value"], "C:\\oracle\\lib;/u01/lib/\"quoted\".jar");
  EXPECT_EQ(start["arguments"]["_value"],
            "-Xmx2g -Dtitle=\"Line one\nline two\ttabbed\" -Dpath=C:\\temp\\new");
  EXPECT_EQ(nodes["zqj.wls.LogFilter-Errors only"]["properties"]["filterExpression"]["_value"],
            "SEVERITY = 'Error' AND MSGID != \"BEA-000\"");
  // A quote inside a resource name also shows up in its template id and in every reference to it,
  // as the subdeployment's requirement below shows.
  const Value& module = nodes["zqj.wls.JmsModule-Orders\"Module"];
  EXPECT_EQ(module["name"], "Orders\"Module");
  EXPECT_EQ(nodes["zqj.wls.SubDeployment-OrdersSub"]["requirements"],
            Value::parse(R"({"zqj.wls.JmsModule":["zqj.wls.JmsModule-Orders\"Module"]})"));
}

TEST(BlueprintStylesheet, RichDomainDescribesEachKindOfResource) {
  Value nodes = templates(blueprint(kRichDomain, {{"independent-as", "false"}}));
  EXPECT_EQ(keys(nodes), (std::vector<std::string>{
                             "zqj.wls.AdminServer-1",
                             "zqj.wls.LogFilter-Errors only",
                             "zqj.wls.JtaConfiguration",
                             "zqj.wls.JmsServer-OrdersJMSServer",
                             "zqj.wls.JdbcStore-OrdersJdbcStore",
                             "zqj.wls.FileStore-OrdersStore",
                             "zqj.wls.JmsModule-Orders\"Module",
                             "zqj.wls.SubDeployment-OrdersSub",
                             "zqj.wls.SafAgent-OrdersSAF",
                             "zqj.wls.SecurityConfiguration-rich_domain",
                             "zqj.wls.PkiCredentialMapperProvider-PKI Mapper",
                             "zqj.wls.LdapAuthenticationProvider-Corporate LDAP",
                             "zqj.wls.wm.WorkManager-wm/OrdersWorkManager",
                             "zqj.wls.wm.MaxThreadConstraint-OrdersMax",
                             "zqj.wls.wm.FairShareRequestClass-Orders share",
                             "zqj.wls.wm.CapacityConstraint-OrdersCapacity",
                             "zqj.wls.Domain-1",
                             "zqj.infra.ComputeGroup-1",
                             "zqj.def.Product-weblogic",
                             "zqj.def.Product-Maven",
                             "zqj.def.Custom-1",
                         }));

  const Value& admin = nodes["zqj.wls.AdminServer-1"]["properties"];
  EXPECT_EQ(admin["networkAccessPoint"], Value::parse(R"([{
      "protocol":{"_value":"t3s"},"listenAddress":{"_value":"?"},"listenPort":{"_value":"9002"},
      "publicAddress":{"_value":"?"},"tunnelingEnabled":{"_value":"false"},
      "vorqId":{"_value":"admin-channel"},"name":{"_value":"admin-channel"}}])"));
  // The log filter is referenced by its full template id, zqj.wls.LogFilter-Errors only, not by
  // its bare name.
  EXPECT_EQ(admin["log"],
            Value::parse(R"({"logFileFilterId":{"_value":"zqj.wls.LogFilter-Errors only"},
      "bufferSizeKb":{"_value":"16"},"logFileSeverity":{"_value":"Notice"}})"));
  EXPECT_EQ(admin["webServer"], Value::parse(R"({"log":{}})"));

  EXPECT_EQ(nodes["zqj.wls.JtaConfiguration"]["properties"],
            Value::parse(R"({"timeoutSeconds":{"_value":"120"}})"));
  EXPECT_EQ(nodes["zqj.wls.SecurityConfiguration-rich_domain"]["properties"]
                 ["connectionFilterRules"]["_value"],
            "10.0.0.0/8 * * allow");

  const Value& ldap = nodes["zqj.wls.LdapAuthenticationProvider-Corporate LDAP"]["properties"];
  EXPECT_EQ(ldap["type"]["_value"], "OpenLDAP");
  EXPECT_EQ(ldap["vorqId"]["_value"], "Corporate LDAP");
  EXPECT_EQ(ldap["connection"], Value::parse(R"({"port":{"_value":"389"},
      "username":{"_value":"cn=admin,dc=example,dc=com"},"password":{"_value":"?"},
      "host":{"_value":"ldap.example.com"}})"));
  EXPECT_EQ(ldap["groupConfiguration"]["allGroupsFilter"]["_value"],
            "(&(cn=*)(objectclass=groupOfNames))");

  EXPECT_EQ(nodes["zqj.wls.wm.WorkManager-wm/OrdersWorkManager"]["properties"]
                 ["maximumThreadsConstraintId"]["_value"],
            "zqj.wls.wm.MaxThreadConstraint-OrdersMax");
  EXPECT_EQ(
      nodes["zqj.wls.wm.FairShareRequestClass-Orders share"]["properties"]["fair-share"]["_value"],
      "50");

  const Value& weblogic = nodes["zqj.def.Product-weblogic"]["properties"]["param"];
  EXPECT_EQ(paramValue(weblogic, "exalogic-enabled"), "true");
  EXPECT_EQ(paramValue(weblogic, "ssl-listen-port-enabled"), "true");
  EXPECT_EQ(nodes["zqj.wls.Domain-1"]["properties"],
            Value::parse(R"({"configBackupEnabled":{"_value":"true"},
                "archiveConfigurationCount":{"_value":"5"},"name":{"_value":"rich_domain"}})"));
}

TEST(BlueprintStylesheet, ParametersSwitchTheAdminGroupClustersAndCloudSettings) {
  // independent-as true changes targeting. TARGETING_PLACEHOLDER disappears from the text, and the
  // admin product moves onto a separate ComputeGroup-as limited to one compute, while clusters
  // stay on ComputeGroup-1.
  std::string text = transform("config2vorq.xslt", kRichDomain,
                               {{"independent-as", "true"},
                                {"untargeted-machine", "m3"},
                                {"vanilla-wls", "true"},
                                {"soacs", "true"}});
  EXPECT_EQ(text.find("TARGETING_PLACEHOLDER"), std::string::npos);
  Value nodes = templates(parseWithPlaceholdersFilled(text));
  EXPECT_EQ(nodes["zqj.infra.ComputeGroup-as"]["capabilities"],
            Value::parse(R"({"zqj.def.Product":["zqj.def.Product-wls-admin"]})"));
  EXPECT_EQ(nodes["zqj.infra.ComputeGroup-as"]["properties"]["computeCountLimits"]["max"]["_value"],
            "1");
  EXPECT_EQ(nodes["zqj.wls.Cluster-soa.cluster.main"]["properties"],
            Value::parse(R"({"vorqId":{"_value":"soa.cluster.main"},
                "name":{"_value":"soa.cluster.main"}})"));
  EXPECT_EQ(nodes["zqj.wls.Cluster-soa.cluster.main"]["requirements"],
            Value::parse(R"({"zqj.infra.ComputeGroup":["zqj.infra.ComputeGroup-1"]})"));
  // jcaPlanDeployMode becomes "shared" under this parameter set, and the global custom params pick
  // up the cloud paths below.
  EXPECT_EQ(nodes["zqj.wls.Domain-1"]["properties"]["jcaPlanDeployMode"]["_value"], "shared");
  const Value& global = nodes["zqj.def.Custom-1"]["properties"]["param"];
  EXPECT_EQ(paramValue(global, "soacs-enabled"), "true");
  EXPECT_EQ(paramValue(global, "oracle.base"), "/u01/data");
  EXPECT_EQ(paramValue(global, "vorq.agent.home"), "/u01/app/oracle/tools/vorq");
}

// A domain home holding nothing but the configuration's version.
class VersionedDomain {
 public:
  // The directory name carries the process id and the version. Each case in the loop gets its own
  // home, and so do test processes that run at the same time.
  explicit VersionedDomain(const std::string& version)
      : home_(fs::temp_directory_path() /
              ("vorq-stylesheet-" + std::to_string(::getpid()) + "-" + version)) {
    fs::create_directories(home_ / "config");
    // The config.xml holds only a name, a version and the admin server name, which is enough for
    // the blueprint stylesheet to run, so any difference between cases comes from the version
    // alone.
    std::ofstream(home_ / "config" / "config.xml")
        << "<domain xmlns=\"http://xmlns.oracle.com/weblogic/domain\"><name>d</name>"
        << "<domain-version>" << version << "</domain-version>"
        << "<admin-server-name>AdminServer</admin-server-name></domain>";
  }
  // The whole tree is removed when the case goes out of scope, so each loop iteration starts from
  // a fresh home.
  ~VersionedDomain() { fs::remove_all(home_); }
  std::string home() const { return home_.string(); }

 private:
  fs::path home_;
};

TEST(BlueprintStylesheet, VersionDecidesMavenAndTheMachineGenerationSwitch) {
  const std::string modules = "${[zqj.wls.Fmw-1].home}/oracle_common/modules/";
  struct Case {
    std::string version;
    std::string mavenHome;  // "" when there is no Maven node template
    std::string machineGeneration;
  };
  for (const Case& c : std::vector<Case>{
           {"12.2.1.4.0", "{\"_value\":\"" + modules + "org.apache.maven_3.2.5\"}", "true"},
           {"12.1.3.0.0", "{\"_value\":\"" + modules + "org.apache.maven_3.0.5\"}", "true"},
           {"12.1.2.0.0", "{}", "true"},
           {"10.3.6.0", "", "<absent>"},
       }) {
    VersionedDomain domain(c.version);
    Value nodes = templates(blueprint(domain.home()));
    if (c.mavenHome.empty()) {
      EXPECT_FALSE(nodes.contains("zqj.def.Product-Maven")) << c.version;
    } else {
      EXPECT_EQ(nodes["zqj.def.Product-Maven"]["properties"]["home"], Value::parse(c.mavenHome))
          << c.version;
    }
    EXPECT_EQ(paramValue(nodes["zqj.def.Custom-1"]["properties"]["param"],
                         "disable.12c.aserver.machine.generation"),
              c.machineGeneration)
        << c.version;
  }
}

TEST(ModelStylesheet, RealSoaDomain) {
  // BP_PLACEHOLDER, RCU_URL and RCU_PREFIX are not among the markers that
  // parseWithPlaceholdersFilled replaces, so they stay in the parsed document as they are.
  std::string text = transform("config2model.xslt", kSoaDomain, {{"independent-as", "false"}});
  EXPECT_NE(text.find("\"BP_PLACEHOLDER\""), std::string::npos);
  EXPECT_NE(text.find("RCU_URL"), std::string::npos);
  EXPECT_NE(text.find("RCU_PREFIX"), std::string::npos);
  Value document = parseWithPlaceholdersFilled(text);
  EXPECT_EQ(document["environmentType"]["id"], "2499e11e-7916-4b78-81a8-415cd9f34879");
  EXPECT_EQ(document["infrastructureProviderSelection"]["id"],
            "04a3b432-231a-4418-9d04-33c887784415");
  Value nodes = templates(document);
  EXPECT_EQ(keys(nodes), (std::vector<std::string>{
                             "serverinfra",
                             "zqj.wls.Machine-serverinfra",
                             "zqj.wls.AdminServer-1",
                             "zqj.wls.ManagedServer-soa_server1",
                             "zqj.wls.ManagedServer-ess_server1",
                             "zqj.wls.ManagedServer-soa_server2",
                             "zqj.wls.ManagedServer-ess_server2",
                             "zqj.def.Product-rcu",
                             "zqj.wls.Domain-1",
                         }));
  const Value& server = nodes["zqj.wls.ManagedServer-ess_server2"];
  // A clustered server's vorqId is the cluster name, then _PRODUCT_PLACEHOLDER, then ".server" and
  // the trailing number. For example, ess_server2 in ess_cluster gives
  // ess_cluster_PRODUCT_PLACEHOLDER.server2.
  EXPECT_EQ(server["properties"]["vorqId"]["_value"], "ess_cluster_PRODUCT_PLACEHOLDER.server2");
  EXPECT_EQ(server["requirements"], Value::parse(R"({
      "zqj.wls.Cluster":["zqj.wls.Cluster-ess_cluster_PRODUCT_PLACEHOLDER"],
      "zqj.wls.Machine":["zqj.wls.Machine-serverinfra"]})"));
  EXPECT_EQ(nodes["serverinfra"]["capabilities"],
            Value::parse(R"({"zqj.def.Product":["zqj.def.Product-wls-admin"]})"))
      << "the admin machine offers the admin product";
  // The admin machine's template has no id member, unlike the other templates.
  EXPECT_FALSE(nodes["serverinfra"].contains("id"));
}

TEST(ModelStylesheet, MachinesServersAndKeystores) {
  Value nodes = templates(model(kRichDomain, {{"independent-as", "false"}}));
  EXPECT_EQ(keys(nodes), (std::vector<std::string>{
                             "m1",
                             "zqj.wls.Machine-m1",
                             "zqj.wls.Machine-m1_as",
                             "m2",
                             "zqj.wls.Machine-m2",
                             "m\"$(touch pwned)",
                             "zqj.wls.Machine-m\"$(touch pwned)",
                             "zqj.wls.Machine-spare_as_as",
                             "zqj.wls.AdminServer-1",
                             "zqj.def.Keystore-trust.jks",
                             "zqj.def.Keystore-admin-identity.jks",
                             "zqj.def.Keystore-identity.jks",
                             "zqj.def.Keystore-identity11.jks",
                             "zqj.wls.ManagedServer-soa_server1",
                             "zqj.wls.ManagedServer-soa_server11",
                             "zqj.wls.ManagedServer-lonely",
                             "zqj.def.Product-rcu",
                             "zqj.wls.Domain-1",
                         }));
  // Only a trailing "_as" marks the admin server's own machine entry.
  EXPECT_EQ(nodes["zqj.wls.Machine-m1_as"]["properties"]["nodeId"]["_value"], "m1");
  // For spare_as_as only the final "_as" is removed, which leaves the node id spare_as.
  EXPECT_EQ(nodes["zqj.wls.Machine-spare_as_as"]["properties"]["nodeId"]["_value"], "spare_as");
  // The whole number at the end of a server name, so server1 and server11 stay apart; the cluster
  // name keeps its dots.
  EXPECT_EQ(nodes["zqj.wls.ManagedServer-soa_server1"]["properties"]["vorqId"]["_value"],
            "soa.cluster.main_PRODUCT_PLACEHOLDER.server1");
  EXPECT_EQ(nodes["zqj.wls.ManagedServer-soa_server11"]["properties"]["vorqId"]["_value"],
            "soa.cluster.main_PRODUCT_PLACEHOLDER.server11");
  EXPECT_EQ(nodes["zqj.wls.ManagedServer-lonely"]["properties"]["vorqId"]["_value"],
            "_PRODUCT_PLACEHOLDER.servery");
  // A machine name containing a quote and shell substitution text is carried into the requirement
  // reference unchanged.
  EXPECT_EQ(nodes["zqj.wls.ManagedServer-lonely"]["requirements"]["zqj.wls.Machine"][0],
            "zqj.wls.Machine-m\"$(touch pwned)");

  // The admin machine and machines at its address run the admin server's products too.
  EXPECT_EQ(nodes["m1"]["capabilities"]["zqj.def.Product"][0], "zqj.def.Product-wls-admin");
  // m2 is not the admin machine and is not at its address, so its product list is empty and it
  // requires the shared compute group.
  EXPECT_EQ(nodes["m2"]["capabilities"]["zqj.def.Product"].size(), 0u);
  EXPECT_EQ(nodes["m2"]["requirements"],
            Value::parse(R"({"zqj.infra.ComputeGroup":["zqj.infra.ComputeGroup-1"]})"));

  // The node manager takes the identity of the last server on its machine that has one.
  const Value& manager = nodes["zqj.wls.Machine-m2"]["properties"]["nodeManager"];
  EXPECT_EQ(manager["customIdentityAlias"]["_value"],
            "${[zqj.wls.ManagedServer-soa_server11].sslConfiguration.serverPrivateKeyAlias}");
  EXPECT_EQ(manager["customIdentityKeystoreId"]["_value"],
            "${[zqj.def.Keystore-identity11.jks].vorqId}");
  EXPECT_EQ(nodes["zqj.wls.Machine-m1"]["properties"]["nodeManager"]["customIdentityPassphrase"]
                 ["_value"],
            "${[zqj.wls.AdminServer-1].sslConfiguration.serverPrivateKeyPassword}");

  // A file used as trust store by one server and identity store by another is one keystore.
  EXPECT_EQ(nodes["zqj.def.Keystore-identity.jks"]["name"], "Identity identity.jks");
  // A keystore's vorqId is its own template id, which node-manager fields reference as
  // ${[...].vorqId}.
  EXPECT_EQ(nodes["zqj.def.Keystore-trust.jks"]["properties"],
            Value::parse(R"({"location":{"_value":"/u01/keys/trust.jks"},
                "vorqId":{"_value":"zqj.def.Keystore-trust.jks"},"password":{"_value":"?"}})"));

  const Value& admin = nodes["zqj.wls.AdminServer-1"]["properties"];
  EXPECT_EQ(admin["sslConfiguration"], Value::parse(R"({
      "serverPrivateKeyAlias":{"_value":"adminkey"},
      "serverPrivateKeyPassword":{"_value":"${[zqj.def.Keystore-admin-identity.jks].password}"},
      "useServerCerts":{"_value":"true"},"listenPort":{"_value":"7002"}})"));
  EXPECT_EQ(admin["networkAccessPoint"], Value::parse(R"([{
      "listenAddress":{"_value":"10.0.0.1"},"publicAddress":{"_value":"admin.example.com"},
      "vorqId":{"_value":"admin-channel"},"name":{"_value":"admin-channel"}}])"));
  EXPECT_FALSE(admin.contains("vorqId"));
  EXPECT_EQ(nodes["zqj.wls.ManagedServer-soa_server1"]["properties"]["sslConfiguration"],
            Value::parse(R"({"listenPort":{"_value":"8002"}})"));
}

TEST(ModelStylesheet, IndependentAdminServerAndCloudVariant) {
  // The untargeted machine is named with the quote-and-shell text, so the check below also shows
  // that parameter values are matched and escaped as they are given.
  Value nodes = templates(model(kRichDomain, {{"independent-as", "true"},
                                              {"untargeted-machine", "m\"$(touch pwned)"},
                                              {"soacs", "true"}}));
  for (const char* host : {"m1", "m\"$(touch pwned)"}) {
    EXPECT_EQ(nodes[host]["requirements"],
              Value::parse(R"({"zqj.infra.ComputeGroup":["zqj.infra.ComputeGroup-as"]})"))
        << host;
    EXPECT_EQ(nodes[host]["capabilities"],
              Value::parse(R"({"zqj.def.Product":["zqj.def.Product-wls-admin"]})"))
        << host;
  }
  EXPECT_EQ(nodes["m2"]["requirements"]["zqj.infra.ComputeGroup"][0], "zqj.infra.ComputeGroup-1");
  // With independent-as true, the admin machine's host id becomes ADMIN_PUBLIC_PLACEHOLDER, while
  // m2 keeps its own address, 10.0.0.2.
  EXPECT_EQ(nodes["m1"]["properties"]["host"]["id"]["_value"], "ADMIN_PUBLIC_PLACEHOLDER");
  EXPECT_EQ(nodes["m2"]["properties"]["host"]["id"]["_value"], "10.0.0.2");
  EXPECT_EQ(nodes["zqj.wls.AdminServer-1"]["properties"]["sslConfiguration"]["enabled"]["_value"],
            "");
}

TEST(ModelStylesheet, DefaultPasswordIsAParameter) {
  // With no default-encrypted-password parameter, the stylesheet's built-in default appears both
  // as the domain admin password and as the RCU db-sys-password.
  Value standard = templates(model(kOnpremDomain));
  EXPECT_EQ(standard["zqj.wls.Domain-1"]["properties"]["admin"]["password"]["_value"],
            "{AES}Qm3TzR8uKd1pYe6NcF2bHs==");
  EXPECT_EQ(paramValue(standard["zqj.def.Product-rcu"]["properties"]["param"], "db-sys-password"),
            "{AES}Qm3TzR8uKd1pYe6NcF2bHs==");

  // The chosen value contains a quote, so the check also shows that the parameter passes through
  // JSON escaping to both places that use it.
  Value chosen =
      templates(model(kOnpremDomain, {{"default-encrypted-password", "{AES}other\"one"}}));
  EXPECT_EQ(chosen["zqj.wls.Domain-1"]["properties"]["admin"]["password"]["_value"],
            "{AES}other\"one");
  EXPECT_EQ(paramValue(chosen["zqj.def.Product-rcu"]["properties"]["param"], "db-password"),
            "{AES}other\"one");
  // An admin server without a machine: no host counts as the admin machine, not even a machine
  // that has no address either.
  EXPECT_EQ(standard["machine_1"]["capabilities"]["zqj.def.Product"].size(), 0u);
}

// Both JsonStrings tests loop over this list, so a stylesheet added here is checked for identical
// string functions and for writer-matching escapes.
const std::vector<std::string> kDomainStylesheets = {"config2vorq.xslt", "config2model.xslt",
                                                     "jdbc2vorq.xslt", "jms2vorq.xslt"};

// The text of a stylesheet's JSON string functions, json:string and json:escape.
std::string stringFunctions(const std::string& stylesheet) {
  const std::string text = common::testing::SourceFile("introspection/data/" + stylesheet);
  // The slice runs from the start of json:string to the end of json:escape, so json:string must
  // come first in each stylesheet. If any marker is missing, an empty string is returned, and that
  // can only fail the comparison, since the first stylesheet's text is asserted non-empty.
  const size_t start = text.find("<xsl:function name=\"json:string\"");
  const size_t escape = text.find("<xsl:function name=\"json:escape\"");
  const size_t end = text.find("</xsl:function>", escape);
  if (start == std::string::npos || escape == std::string::npos || end == std::string::npos)
    return "";
  return text.substr(start, end - start);
}

TEST(JsonStrings, EveryDomainStylesheetHoldsTheSameFunctions) {
  const std::string first = stringFunctions(kDomainStylesheets[0]);
  ASSERT_NE(first, "");
  for (const std::string& stylesheet : kDomainStylesheets)
    EXPECT_EQ(stringFunctions(stylesheet), first) << stylesheet;
}

std::string utf8(std::u32string_view text) {
  // These are the lead-byte bits for 1- to 4-byte UTF-8, indexed by the number of continuation
  // bytes. For example, é (0xE9) needs one continuation: 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 |
  // (0xE9 & 0x3F) = 0xA9.
  static const unsigned char lead[] = {0x00, 0xC0, 0xE0, 0xF0};
  std::string out;
  for (char32_t c : text) {
    const int continuations = c < 0x80 ? 0 : c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    out += static_cast<char>(lead[continuations] | (c >> (6 * continuations)));
    for (int i = continuations - 1; i >= 0; --i)
      out += static_cast<char>(0x80 | ((c >> (6 * i)) & 0x3F));
  }
  return out;
}

// Each stylesheet's json:string, run by the real processor over texts that need escaping, gives
// what the program's JSON writer gives: the driver finds what the stylesheets wrote.
TEST(JsonStrings, EveryDomainStylesheetEscapesAsTheJsonWriter) {
  // The texts cover XML's special characters, JSON's short escapes, other C0 controls, DEL and C1
  // controls, the two Unicode line separators, a character outside the BMP, and the empty string.
  const std::vector<std::u32string> texts = {
      U"plain name",
      U"a&b<c>",
      U"\"quoted\" back\\slash",
      U"\t\n\r\b\f",
      U"\u0001\u001f",
      U"\u007f\u0085\u009f\u00a0 caf\u00e9",
      U"\u2028\u2029",
      U"\U0001F600 beyond",
      U"",
  };
  // XML 1.1 holds every one of them, each character written as a reference.
  std::string cases = "<?xml version=\"1.1\" encoding=\"UTF-8\"?><cases>";
  for (const std::u32string& text : texts) {
    cases += "<case>";
    // Each character becomes a decimal reference, so é is written as &#233;, and the cases file
    // itself stays ASCII.
    for (char32_t c : text) cases += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
    cases += "</case>";
  }
  cases += "</cases>";

  common::testing::ScratchWorkDir scratch;
  common::PrepareSaxon();
  scratch.Write("cases.xml", cases);
  for (const std::string& stylesheet : kDomainStylesheets) {
    // The wrapper imports the stylesheet under test and applies its json:string to each case, one
    // result per line. The json prefix must be bound to the same namespace URI as in the
    // stylesheets for the call to resolve.
    scratch.Write(
        "strings.xslt",
        "<xsl:stylesheet version=\"2.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\""
        " xmlns:json=\"urn:vorq:introspection:json\"><xsl:import href=\"file://" +
            kSource + "/introspection/data/" + stylesheet +
            "\"/><xsl:template match=\"/\"><xsl:for-each select=\"cases/case\">"
            "<xsl:value-of select=\"json:string(.)\"/><xsl:text>&#10;</xsl:text>"
            "</xsl:for-each></xsl:template></xsl:stylesheet>");
    common::XsltRun run =
        common::ProcessXsltJava(scratch.Path() + "/strings.xslt", scratch.Path() + "/cases.xml");
    // ASSERT stops the test at the first stylesheet the processor cannot run, since its output
    // would be meaningless to compare.
    ASSERT_TRUE(run.ok) << stylesheet << ": " << run.error;
    std::string expected;
    // The expected line is the program's own Quote of the same text encoded as UTF-8, followed by
    // the newline the wrapper writes after each result.
    for (const std::u32string& text : texts) expected += core::json::Quote(utf8(text)) + "\n";
    EXPECT_EQ(run.output, expected) << stylesheet;
  }
}

}  // namespace
}  // namespace introspect
