// "introspect" and "check" run as a user runs them: the built program in a scratch working
// directory, on fixture domain homes, with the real Java and XSLT processor.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/json.h"
#include "core/process.h"
#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;
using core::json::Value;
using e2e::Outcome;
using e2e::ReadText;
using e2e::WriteText;

// Fixture domain homes in the source tree, read in place or copied when a test must change or
// extend them.
const fs::path kSource = VORQ_SOURCE_DIR;
const fs::path kDomains = kSource / "introspection/testdata/domains";
const fs::path kRichDomain = kSource / "introspection/introspect/testdata/rich_domain";
const fs::path kSuffixClustersDomain =
    kSource / "introspection/introspect/testdata/suffix_clusters_domain";

// Keeps the permission, setuid, setgid and sticky bits and drops the file type, so a mode compares
// directly with 0644u. If stat fails, `info` stays zeroed and the result is 0.
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// Blueprint and model both keep their node templates at this path.
const Value& nodeTemplates(const Value& document) {
  return document["initialVersion"]["serviceTemplate"]["nodeTemplates"];
}

// A 12.2.1.3 SOA and Service Bus domain of the given size, written below `home`.
void writeLargeDomain(const fs::path& home, int servers, int dataSources, int jmsModules) {
  // Base of the WebLogic namespaces: "domain", "jdbc-data-source" and "weblogic-jms" are appended
  // for each kind of file.
  const std::string ns = "http://xmlns.oracle.com/weblogic/";
  // The admin server sits on machine m0. Managed servers never do: i % 9 + 1 is between 1 and 9.
  std::string config =
      "<?xml version='1.0' encoding='UTF-8'?>\n<domain xmlns=\"" + ns +
      "domain\">\n"
      "<name>large_domain</name><domain-version>12.2.1.3.0</domain-version>\n"
      "<server><name>AdminServer</name><machine>m0</machine>"
      "<listen-address>m0.example.com</listen-address><listen-port>7001</listen-port>"
      "</server>\n";
  std::string soaServers, osbServers;
  // Odd numbers become SOA servers and even ones Service Bus servers. For servers = 50, that gives
  // soa_server1..49 and osb_server2..50, with ports 8000 + i and SSL ports 9000 + i.
  for (int i = 1; i <= servers; ++i) {
    bool soa = i % 2 == 1;
    std::string name = (soa ? "soa_server" : "osb_server") + std::to_string(i);
    std::string machine = "m" + std::to_string(1 + i % 9);
    config += "<server><name>" + name + "</name><machine>" + machine + "</machine><cluster>" +
              (soa ? "soa_cluster" : "osb_cluster") + "</cluster><listen-address>" + machine +
              ".example.com</listen-address><listen-port>" + std::to_string(8000 + i) +
              "</listen-port><ssl><listen-port>" + std::to_string(9000 + i) +
              "</listen-port></ssl></server>\n";
    (soa ? soaServers : osbServers) += "<server-name>" + name + "</server-name>";
  }
  config +=
      "<cluster><name>soa_cluster</name></cluster><cluster><name>osb_cluster</name></cluster>\n";
  // Ten machines, m0 to m9, cover every machine that a server above names.
  for (int i = 0; i < 10; ++i) {
    std::string machine = "m" + std::to_string(i);
    config += "<machine><name>" + machine + "</name><node-manager><listen-address>" + machine +
              ".example.com</listen-address><listen-port>5556</listen-port></node-manager>"
              "</machine>\n";
  }
  // Each data source AppDSn gets an entry in config.xml, targeted at soa_cluster, plus its own
  // descriptor under config/jdbc. The descriptor has a distinct URL and user per n.
  for (int i = 1; i <= dataSources; ++i) {
    std::string name = "AppDS" + std::to_string(i);
    config += "<jdbc-system-resource><name>" + name +
              "</name><target>soa_cluster</target>"
              "<descriptor-file-name>jdbc/" +
              name +
              "-jdbc.xml</descriptor-file-name>"
              "</jdbc-system-resource>\n";
    WriteText(home / "config/jdbc" / (name + "-jdbc.xml"),
              "<jdbc-data-source xmlns=\"" + ns + "jdbc-data-source\"><name>" + name +
                  "</name><jdbc-driver-params><url>jdbc:oracle:thin:@//db:1521/app" +
                  std::to_string(i) +
                  "</url><driver-name>oracle.jdbc.OracleDriver</driver-name>"
                  "<properties><property><name>user</name><value>APP" +
                  std::to_string(i) +
                  "</value></property></properties></jdbc-driver-params><jdbc-data-source-params>"
                  "<jndi-name>jdbc/" +
                  name +
                  "</jndi-name></jdbc-data-source-params>"
                  "</jdbc-data-source>");
  }
  // Each JMS module AppJmsModulen has a sub-deployment AppJmsModulenSub. Its descriptor defines a
  // connection factory "CF" and a distributed queue "Queue", both bound to that sub-deployment.
  for (int i = 1; i <= jmsModules; ++i) {
    std::string name = "AppJmsModule" + std::to_string(i);
    config += "<jms-system-resource><name>" + name +
              "</name><target>soa_cluster</target>"
              "<sub-deployment><name>" +
              name +
              "Sub</name><target>soa_cluster</target>"
              "</sub-deployment><descriptor-file-name>jms/" +
              name +
              "-jms.xml"
              "</descriptor-file-name></jms-system-resource>\n";
    WriteText(home / "config/jms" / (name + "-jms.xml"),
              "<weblogic-jms xmlns=\"" + ns +
                  "weblogic-jms\"><connection-factory name=\"CF\">"
                  "<sub-deployment-name>" +
                  name + "Sub</sub-deployment-name><jndi-name>jms/" + name +
                  "CF</jndi-name></connection-factory><uniform-distributed-queue name=\"Queue\">"
                  "<sub-deployment-name>" +
                  name + "Sub</sub-deployment-name><jndi-name>jms/" + name +
                  "Queue</jndi-name></uniform-distributed-queue></weblogic-jms>");
  }
  config +=
      "<admin-server-name>AdminServer</admin-server-name>"
      "<configuration-version>12.2.1.3.0</configuration-version></domain>\n";
  WriteText(home / "config/config.xml", config);
  const std::string templates = "/u01/fmw/soa/common/templates/wls/";
  // Lists the SOA Suite and Service Bus extension templates, so both products are found in the
  // domain.
  WriteText(home / "init-info/domain-info.xml",
            "<domain-info xmlns=\"http://xmlns.oracle.com/cie/domain-info\">"
            "<extention-template-ref location=\"" +
                templates +
                "oracle.soa_template.jar\" "
                "name=\"Oracle SOA Suite\" version=\"12.2.1.3.0\"/>"
                "<extention-template-ref location=\"" +
                templates +
                "oracle.osb_template.jar\" "
                "name=\"Oracle Service Bus\" version=\"12.2.1.3.0\"/></domain-info>");
  // Puts the server names collected above into one SOA and one Service Bus server group.
  WriteText(
      home / "init-info/config-groups.xml",
      "<config-groups-model xmlns=\"http://xmlns.oracle.com/cie/config-groups\"><domain-topology>"
      "<server-group name=\"SOA-MGD-SVRS-ONLY\">" +
          soaServers +
          "</server-group>"
          "<server-group name=\"OSB-MGD-SVRS-ONLY\">" +
          osbServers +
          "</server-group>"
          "</domain-topology></config-groups-model>");
}

// Puts the timing stand-in first on PATH as "java"; it records how long each start took.
class TimedJava {
 public:
  // Looks up the real java with the shell's `command -v` before PATH is changed. It then links the
  // timing program as dir/bin/java. The environment puts that bin first on PATH and passes the
  // real java's path, the first output line, and the log file.
  explicit TimedJava(const fs::path& dir) : log_(dir / "java-starts") {
    core::process::Result real =
        core::process::RunCaptured({.exe = "sh", .args = {"-c", "command -v java"}});
    fs::create_directories(dir / "bin");
    fs::create_symlink(VORQ_TIMED_JAVA, dir / "bin/java");
    env_ = {"PATH=" + (dir / "bin").string() + ":" + ::getenv("PATH"),
            "VORQ_REAL_JAVA=" + real.out.substr(0, real.out.find('\n')),
            "VORQ_JAVA_TIMES=" + log_.string()};
  }
  // The environment for the agent.
  const std::vector<std::string>& Env() const { return env_; }
  // Reads whitespace-separated microsecond counts up to the first non-number; a missing log gives
  // an empty list.
  std::vector<long long> Starts() const {
    std::vector<long long> durations;
    std::ifstream in(log_);
    for (long long microseconds; in >> microseconds;) durations.push_back(microseconds);
    return durations;
  }

 private:
  fs::path log_;
  std::vector<std::string> env_;
};

struct RunOptions {
  bool unprivileged = false;  // as root, run as nobody so that file permissions hold
  std::vector<std::string> extraEnv;
};

class Introspection : public ::testing::Test {
 protected:
  // The working directory is a subdirectory of the scratch root, so copied domains and timing
  // files under the root stay out of its listings.
  Introspection() : root_("introspection"), work_(root_.path() / "work") {
    fs::create_directories(work_);
  }
  // Restores owner permissions so TempDir can remove the tree after a test has made the working
  // directory read-only.
  ~Introspection() override { fs::permissions(work_, fs::perms::owner_all); }

  Outcome run(std::vector<std::string> args, const RunOptions& options = {}) {
    fs::path program = e2e::Program("vorq-patch-agent");
    // Root ignores directory permissions. When running as root, the agent is started through
    // setpriv as uid and gid 65534 with no supplementary groups, so a read-only working directory
    // really refuses writes.
    if (options.unprivileged && ::geteuid() == 0) {
      args.insert(args.begin(),
                  {"--reuid=65534", "--regid=65534", "--clear-groups", program.string()});
      program = "/usr/bin/setpriv";
    }
    return e2e::RunProgram(program, args, work_, options.extraEnv);
  }

  Value document(const std::string& name) { return core::json::Parse(ReadText(work_ / name)); }

  // A copy of a domain home; the real public domains come without init-info files.
  fs::path copyDomain(const fs::path& from) {
    // Copies into root/domains/<name>. Copying over existing files without overwrite_existing
    // throws, so tests that copy the same domain in a loop remove the copy at the end of each
    // pass.
    fs::path to = root_.path() / "domains" / from.filename();
    fs::create_directories(to);
    fs::copy(from, to, fs::copy_options::recursive);
    // Adds an empty domain-info document when the copied domain has none.
    if (!fs::exists(to / "init-info/domain-info.xml")) {
      WriteText(to / "init-info/domain-info.xml",
                R"(<domain-info xmlns="http://xmlns.oracle.com/cie/domain-info"/>)");
    }
    return to;
  }

  // Both documents exist, compact and 0644, with nothing left to fill; returns what the
  // working directory holds besides them.
  void expectDocuments() {
    for (const char* name : {"blueprint", "model"}) {
      // An ASSERT inside this helper returns only from the helper; the calling test goes on.
      ASSERT_TRUE(fs::exists(work_ / name)) << name;
      EXPECT_EQ(modeOf(work_ / name), 0644u) << name;
      std::string text = ReadText(work_ / name);
      // Compact means the text equals the dump of its own parse.
      EXPECT_EQ(text, core::json::Dump(core::json::Parse(text))) << name << " is not compact";
      // These markers would show a template value that the run did not fill in.
      for (const char* placeholder : {"PLACEHOLDER", "PRODUCT_TARGETING", "RCU_URL", "RCU_PREFIX"})
        EXPECT_EQ(text.find(placeholder), std::string::npos) << name << " holds " << placeholder;
    }
  }

  e2e::TempDir root_;
  fs::path work_;
};

TEST_F(Introspection, SoaOsbDomainGivesBothDocumentsWithEveryFragment) {
  Outcome outcome = run({"introspect", "-d", (kDomains / "soa-osb-12213_domain").string()});
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  // A successful introspect prints nothing.
  EXPECT_EQ(outcome.out, "");
  expectDocuments();
  // Besides the two documents, only saxon-9.jar is left behind.
  EXPECT_EQ(entries(work_), (std::set<std::string>{"blueprint", "model", "saxon-9.jar"}));

  Value blueprint = nodeTemplates(document("blueprint"));
  for (const char* key : {"zqj.def.Product-soa", "zqj.def.Product-osb", "zqj.wls.Cluster-soa",
                          "zqj.wls.Cluster-osb", "zqj.wls.Fmw-1", "zqj.wls.JdbcDataSource-AppDS",
                          "zqj.wls.JmsConnectionFactory-AppJmsModule-AppConnectionFactory",
                          "zqj.wls.Domain-1", "zqj.def.Custom-1"})
    EXPECT_TRUE(blueprint.contains(key)) << key;
  // At least one node template must be a JCA adapter, and no key may contain '/'.
  bool adapters = false;
  for (auto it = blueprint.begin(); it != blueprint.end(); ++it) {
    EXPECT_EQ(it.key().find('/'), std::string::npos) << it.key();
    adapters = adapters || it.value()["type"] == "zqj.wls.JcaAdapter";
  }
  EXPECT_TRUE(adapters);
  // The admin server has a host of its own: its group offers only the admin product.
  EXPECT_EQ(blueprint["zqj.infra.ComputeGroup-1"]["capabilities"],
            core::json::Parse(R"({"zqj.def.Product":["zqj.def.Product-bpm","zqj.def.Product-osb",
                "zqj.def.Product-soa"]})"));
  EXPECT_EQ(blueprint["zqj.infra.ComputeGroup-as"]["capabilities"],
            core::json::Parse(R"({"zqj.def.Product":["zqj.def.Product-wls-admin"]})"));

  Value model = document("model");
  // The model's reference to its blueprint is left for a later step to set.
  EXPECT_EQ(model["blueprint"]["id"], "REPLACE_ME");
  Value servers = nodeTemplates(model);
  EXPECT_EQ(servers["zqj.wls.ManagedServer-soa_server1"]["properties"]["vorqId"]["_value"],
            "soa.server1");
  EXPECT_EQ(servers["zqj.wls.ManagedServer-osb_server2"]["requirements"]["zqj.wls.Cluster"][0],
            "zqj.wls.Cluster-osb");
  EXPECT_TRUE(servers.contains("zqj.wls.JdbcDataSource-AppDS"));
}

TEST_F(Introspection, ElevenGAndRealDomains) {
  struct Case {
    fs::path home;
    std::vector<std::string> blueprintKeys;
    std::vector<std::string> modelKeys;
    std::vector<std::string> absentKeys;
  };
  // Each case lists keys the blueprint must hold, keys the model must hold, and keys the blueprint
  // must not hold. Two of the homes are copied so they gain a domain-info file.
  for (const Case& c : std::vector<Case>{
           // The SOA Suite is found, but no server group names its cluster: a plain domain.
           {kDomains / "soa-11117_domain",
            {"zqj.wls.Cluster-soa_cluster", "zqj.wls.JdbcDataSource-OrderDS",
             "zqj.wls.JcaAdapter-DbAdapter", "zqj.wls.JmsModule-OrderJmsModule"},
            {"zqj.wls.JdbcDataSource-OrderDS", "zqj.wls.ManagedServer-soa_server2"},
            {"zqj.def.Product-Maven", "zqj.def.Product-soa"}},
           {copyDomain(kDomains / "soa12213-cfl_domain"),
            {"zqj.def.Product-Maven", "zqj.wls.JdbcStore-SOAJMSJDBCStore"},
            {"serverinfra", "zqj.wls.ManagedServer-ess_server2"},
            {}},
           {copyDomain(kDomains / "wls12214-operator-onprem_domain"),
            {"zqj.wls.Cluster-cluster-1", "zqj.wls.JdbcDataSource-testDatasource"},
            {"machine_1", "zqj.wls.JdbcDataSource-testDatasource"},
            {}},
       }) {
    // A fresh working directory for each case, so expectDocuments sees only this run's files.
    fs::remove_all(work_);
    fs::create_directories(work_);
    Outcome outcome = run({"introspect", "-d", c.home.string()});
    ASSERT_EQ(outcome.status, 0) << c.home << outcome.out << outcome.err;
    expectDocuments();
    Value blueprint = nodeTemplates(document("blueprint"));
    for (const std::string& key : c.blueprintKeys) EXPECT_TRUE(blueprint.contains(key)) << key;
    for (const std::string& key : c.absentKeys) EXPECT_FALSE(blueprint.contains(key)) << key;
    Value model = nodeTemplates(document("model"));
    for (const std::string& key : c.modelKeys) EXPECT_TRUE(model.contains(key)) << key;
  }
}

// fc.json holding what the introspection found: the model's node templates, and the blueprint's
// where the model has none.
std::string platformModelOf(const Value& blueprint, const Value& model) {
  // Where both documents hold a key, the model's node template wins; the blueprint only fills in
  // keys the model lacks.
  Value templates = nodeTemplates(model);
  const Value& fromBlueprint = nodeTemplates(blueprint);
  for (auto it = fromBlueprint.begin(); it != fromBlueprint.end(); ++it)
    if (!templates.contains(it.key())) templates[it.key()] = it.value();
  // Wrapped as data.nodeTemplates, the layout that check reads from fc.json.
  return core::json::Dump(Value{{"data", {{"nodeTemplates", templates}}}});
}

TEST_F(Introspection, CheckFindsNothingWhenThePlatformModelMatches) {
  const std::string domain = (kDomains / "soa-osb-12213_domain").string();
  ASSERT_EQ(run({"introspect", "-d", domain}).status, 0);
  WriteText(work_ / "fc.json", platformModelOf(document("blueprint"), document("model")));

  Outcome outcome = run({"check", "-d", domain, "-H", "studio.example.com", "-p", "8080"});
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  // When nothing differs, the report is the JSON literal null, printed after the domainHome line
  // and written as drift.json.
  EXPECT_EQ(outcome.out, "domainHome in apply check is  " + domain + "\nnull\n");
  EXPECT_EQ(ReadText(work_ / "drift.json"), "null");
  EXPECT_EQ(modeOf(work_ / "drift.json"), 0644u);
}

TEST_F(Introspection, CheckReportsDifferencesAndOneSidedNodeTemplates) {
  const std::string domain = (kDomains / "soa-osb-12213_domain").string();
  ASSERT_EQ(run({"introspect", "-d", domain}).status, 0);
  Value fc = core::json::Parse(platformModelOf(document("blueprint"), document("model")));
  Value& templates = fc["data"]["nodeTemplates"];
  // Changes one value, so a node template present on both sides shows a difference.
  templates["zqj.wls.ManagedServer-soa_server1"]["properties"]["listenPort"]["_value"] = "9999";
  // A node template present only in fc.json. It carries a password, which must not reach the
  // report.
  templates["zqj.wls.JdbcDataSource-Gone"] =
      core::json::Parse(R"({"id":"zqj.wls.JdbcDataSource-Gone",
      "name":"Gone","type":"zqj.wls.JdbcDataSource","properties":{"name":{"_value":"Gone"},
      "jdbcDriverParams":{"password":{"_value":"{AES}secret"},"url":{"_value":"jdbc:gone"}}}})");
  WriteText(work_ / "fc.json", core::json::Dump(fc));

  Outcome outcome = run({"check", "-d", domain});
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  std::string drift = ReadText(work_ / "drift.json");
  // Between the domainHome line and the report, stdout names the type of the new node template.
  EXPECT_EQ(outcome.out, "domainHome in apply check is  " + domain + "\nzqj.wls.JdbcDataSource\n" +
                             drift + "\n");
  EXPECT_EQ(drift.find("secret"), std::string::npos);
  // The new data source comes first, marked isNew, with empty existing values and its driver
  // parameters as a child without the password. The changed server follows with provided value
  // 9999 against existing 8001.
  EXPECT_EQ(core::json::Parse(drift), core::json::Parse(R"([
      {"name":"Gone","type":"zqj.wls.JdbcDataSource","isNew":true,
       "children":[{"name":"Gone","type":"jdbcDriverParams","isNew":true,"children":null,
                    "values":[{"key":"url","providedValue":"jdbc:gone","existingValue":""}]}],
       "values":[{"key":"name","providedValue":"Gone","existingValue":""}]},
      {"name":"soa_server1","type":"zqj.wls.ManagedServer","isNew":false,"children":null,
       "values":[{"key":"listenPort","providedValue":"9999","existingValue":"8001"}]}])"));
}

TEST_F(Introspection, CheckReadsDeepValuesHugeNumbersAndLatin1TextAndRefusesDeeperNesting) {
  const std::string domain = (kDomains / "soa-osb-12213_domain").string();
  ASSERT_EQ(run({"introspect", "-d", domain}).status, 0);
  // The deepest that the report can hold: its entry for the innermost group lies 2 * levels + 4
  // levels deep, and its values two levels below.
  const size_t levels = 4997;
  std::string deep;
  for (size_t i = 0; i < levels; ++i) deep += R"({"g":)";
  deep += R"({"v":{"_value":"x"}})" + std::string(levels, '}');
  std::string platformModel = platformModelOf(document("blueprint"), document("model"));
  // Inserts right after `"nodeTemplates":{`, whose 17 characters are skipped; the inserted
  // template ends in a comma because the existing ones follow it. The name contains the single
  // byte 0xE9, which is not valid UTF-8, and the size 1e999 overflows a double.
  platformModel.insert(
      platformModel.find(R"("nodeTemplates":{)") + 17,
      R"("zqj.wls.Cluster-Deep":{"id":"zqj.wls.Cluster-Deep","name":"Caf)"
      "\xe9"
      R"(","type":"zqj.wls.Cluster","properties":{"size":{"_value":1e999},"deep":)" +
          deep + "}},");
  WriteText(work_ / "fc.json", platformModel);

  Outcome outcome = run({"check", "-d", domain});
  ASSERT_EQ(outcome.status, 0) << outcome.out.substr(0, 2000) << outcome.err;
  std::string drift = ReadText(work_ / "drift.json");
  // The invalid byte comes back as U+FFFD, written in UTF-8.
  EXPECT_NE(drift.find(R"({"name":"Caf)"
                       "\xEF\xBF\xBD"
                       R"(","type":"zqj.wls.Cluster","isNew":true,)"),
            std::string::npos);
  // The overflowing number keeps its original text in the report.
  EXPECT_NE(drift.find(R"({"key":"size","providedValue":"1e999","existingValue":""})"),
            std::string::npos);

  // Twenty thousand nested arrays exceed the 10000-level limit, so the parser refuses fc.json
  // itself and no report is built.
  platformModel.replace(platformModel.find(deep), deep.size(),
                        std::string(20000, '[') + std::string(20000, ']'));
  WriteText(work_ / "fc.json", platformModel);
  outcome = run({"check", "-d", domain});
  EXPECT_EQ(outcome.status, 255);
  EXPECT_TRUE(
      outcome.out.ends_with("\nError processing drift: JSON nested deeper than 10000 levels"))
      << outcome.out;
}

TEST_F(Introspection, MissingOrBrokenDomainConfiguration) {
  fs::path noConfig = root_.path() / "empty_domain";
  fs::create_directories(noConfig);
  fs::path malformed = copyDomain(kDomains / "wls12214-operator-onprem_domain");
  WriteText(malformed / "config/config.xml", "<domain><name>broken</domain>");

  // Without -d the domain home is empty, so the path it reads starts at /config.
  Outcome outcome = run({"check"});
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.out,
            "domainHome in apply check is  \n"
            "Error reading file: open /config/config.xml: no such file or directory");
  outcome = run({"introspect"});
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.out, "Error reading file: open /config/config.xml: no such file or directory");
  outcome = run({"introspect", "-d", noConfig.string()});
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.out, "Error reading file: open " + noConfig.string() +
                             "/config/config.xml: no such file or directory");
  outcome = run({"introspect", "-d", malformed.string()});
  EXPECT_EQ(outcome.status, 255);
  EXPECT_TRUE(outcome.out.starts_with("This was a problem parsing the domain\n")) << outcome.out;
  // None of the four failing runs leaves a file in the working directory.
  EXPECT_EQ(entries(work_), std::set<std::string>{});
}

// A stylesheet the user puts in the working directory is used for the blueprint. When Saxon exits
// with status 2, the agent ends with status 1, writes no blueprint, and leaves the user's file
// exactly as it was.
TEST_F(Introspection, FailingStylesheetsEndWithStatusOneAndStayTheUsers) {
  const std::string domain = (kDomains / "soa-osb-12213_domain").string();
  const std::string broken = "<xsl:stylesheet version=\"2.0\"/>";
  WriteText(work_ / "config2vorq.xslt", broken);
  Outcome outcome = run({"introspect", "-d", domain});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(
      outcome.out.ends_with("There was an issue running XSLT for Blueprint\n"
                            "ProcessXslt: exit status 2\n"))
      << outcome.out;
  EXPECT_EQ(entries(work_), (std::set<std::string>{"config2vorq.xslt", "saxon-9.jar"}));
  EXPECT_EQ(ReadText(work_ / "config2vorq.xslt"), broken);

  // This time the blueprint stage uses its own stylesheet and succeeds, and the user's model
  // stylesheet fails. The blueprint stays, together with the user's files and the jar.
  fs::remove(work_ / "config2vorq.xslt");
  WriteText(work_ / "config2model.xslt", broken);
  WriteText(work_ / "products.json", ReadText(kSource / "introspection/data/products.json"));
  outcome = run({"introspect", "-d", domain});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(
      outcome.out.ends_with("There was an issue running XSLT for Model\n"
                            "ProcessXslt: exit status 2\n"))
      << outcome.out;
  EXPECT_EQ(entries(work_), (std::set<std::string>{"blueprint", "config2model.xslt",
                                                   "products.json", "saxon-9.jar"}));
}

TEST_F(Introspection, CheckWithoutPlatformModel) {
  const std::string domain = (kDomains / "soa-11117_domain").string();
  // Extra words after the options are ignored. Check still writes the blueprint and model before
  // it fails to open fc.json, as expectDocuments confirms.
  Outcome outcome = run({"check", "-d", domain, "extra", "arguments"});
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.out, "domainHome in apply check is  " + domain +
                             "\nError reading file: open fc.json: no such file or directory");
  expectDocuments();
}

TEST_F(Introspection, UnwritableWorkingDirectory) {
  const std::string domain = (kDomains / "soa-11117_domain").string();
  // Read and search for everyone, but no write.
  fs::permissions(work_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
  Outcome outcome = run({"introspect", "-d", domain}, {.unprivileged = true});
  EXPECT_EQ(outcome.status, 255);
  // saxon-9.jar is the first file the run writes; the message has no trailing newline.
  EXPECT_EQ(outcome.out, "Error writing file saxon-9.jar");

  // A writable run leaves saxon-9.jar behind. With the jar already present, the next read-only run
  // gets past it and fails at writing config2vorq.xslt instead.
  fs::permissions(work_, fs::perms::owner_all);
  ASSERT_EQ(run({"introspect", "-d", domain}).status, 0);
  fs::remove(work_ / "blueprint");
  fs::remove(work_ / "model");
  fs::permissions(work_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
  outcome = run({"introspect", "-d", domain}, {.unprivileged = true});
  EXPECT_EQ(outcome.status, 255);
  EXPECT_EQ(outcome.out, "Error write file config2vorq.xslt");
  EXPECT_EQ(entries(work_), std::set<std::string>{"saxon-9.jar"});
}

TEST_F(Introspection, HostileNamesRunNothingAndKeepTheirValues) {
  fs::path domain = copyDomain(kRichDomain);
  // A quote and a shell command substitution in the descriptor file names; if any step passed them
  // to a shell, a file named pwned would appear.
  const std::string hostile = "orders\"$(touch pwned)";
  fs::rename(domain / "config/jdbc/orders-jdbc.xml",
             domain / "config/jdbc" / (hostile + "-jdbc.xml"));
  fs::rename(domain / "config/jms/orders-jms.xml", domain / "config/jms" / (hostile + "-jms.xml"));

  Outcome outcome = run({"check", "-d", domain.string()});
  // There is no fc.json, so check fails, but only after writing both documents.
  EXPECT_EQ(outcome.status, 255) << "no fc.json" << outcome.out << outcome.err;
  expectDocuments();
  // Looks in every directory a stray command could have used, including the test's own current
  // directory.
  for (const fs::path& dir : {work_, domain, domain / "config", domain / "config/jdbc",
                              domain / "config/jms", fs::current_path()})
    EXPECT_FALSE(fs::exists(dir / "pwned")) << dir;

  Value blueprint = nodeTemplates(document("blueprint"));
  // Quotes, the newline, the tab and the backslashes of the start arguments survive exactly.
  EXPECT_EQ(blueprint["zqj.wls.AdminServer-1"]["properties"]["serverStart"]["arguments"]["_value"],
            "-Xmx2g -Dtitle=\"Line one\nline two\ttabbed\" -Dpath=C:\\temp\\new");
  const Value& dataSource = blueprint["zqj.wls.JdbcDataSource-Orders\"DS"];
  EXPECT_EQ(dataSource["properties"]["jdbcDriverParams"]["url"]["_value"],
            "jdbc:oracle:thin:@//db.example.com:1521/orders\"$(touch pwned)");
  EXPECT_EQ(dataSource["properties"]["username"]["_value"], "DOMAIN\\orders\"owner");
  EXPECT_TRUE(blueprint.contains("zqj.wls.JmsConnectionFactory-Orders\"Module-Orders\"CF"))
      << blueprint.dump();
  EXPECT_TRUE(blueprint.contains("zqj.wls.wm.WorkManager-wm-OrdersWorkManager"));

  Value model = nodeTemplates(document("model"));
  EXPECT_EQ(model["m\"$(touch pwned)"]["properties"]["host"]["id"]["_value"], "10.0.0.3");
  EXPECT_EQ(model["zqj.wls.JdbcDataSource-Orders\"DS"]["properties"]["username"]["_value"],
            "DOMAIN\\orders\"owner");
}

// Replaces every `from` in a file of a copied domain.
void replaceInFile(const fs::path& file, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
  // again. For example, from "a" to "aa" on "a" gives "aa".
  std::string text = ReadText(file);
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  WriteText(file, text);
}

TEST_F(Introspection, ClusterNamesThatJsonEscapesKeepTheirProduct) {
  fs::path domain = copyDomain(kDomains / "soa-osb-12213_domain");
  // The cluster's name becomes text with &, < and > (as XML entities) and the characters U+2028
  // and U+0085. The SOA cluster must still be keyed zqj.wls.Cluster-soa, and its servers must
  // still point at it.
  replaceInFile(domain / "config/config.xml", "soa_cluster", "a&amp;b&lt;c&gt;\u2028\u0085");
  Outcome outcome = run({"introspect", "-d", domain.string()});
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  expectDocuments();

  Value blueprint = nodeTemplates(document("blueprint"));
  EXPECT_TRUE(blueprint.contains("zqj.wls.Cluster-soa"));
  Value model = nodeTemplates(document("model"));
  for (const std::string number : {"1", "2"}) {
    const Value& server = model["zqj.wls.ManagedServer-soa_server" + number];
    EXPECT_EQ(server["properties"]["vorqId"]["_value"], "soa.server" + number);
    EXPECT_EQ(server["requirements"]["zqj.wls.Cluster"],
              core::json::Parse(R"(["zqj.wls.Cluster-soa"])"))
        << number;
  }
}

// The SOA cluster "app" beside a Service Bus cluster whose name ends with "app".
TEST_F(Introspection, ClusterNamedLikeTheEndOfAnotherKeepsItsOwnServers) {
  // Each pass renames the fixture's Service Bus cluster, "my-app", to another name ending in
  // "app". SCOPED_TRACE labels failures with that name.
  for (const std::string other : {"my-app", "-app", "Cluster-app"}) {
    SCOPED_TRACE(other);
    fs::path domain = copyDomain(kSuffixClustersDomain);
    replaceInFile(domain / "config/config.xml", "my-app", other);
    Outcome outcome = run({"introspect", "-d", domain.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    expectDocuments();

    Value blueprint = nodeTemplates(document("blueprint"));
    EXPECT_EQ(blueprint["zqj.wls.Cluster-soa"]["name"], "app");
    EXPECT_EQ(blueprint["zqj.wls.Cluster-osb"]["name"], other);
    Value model = nodeTemplates(document("model"));
    for (const auto& [server, vorqId, cluster] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"app_server1", "soa.server1", "zqj.wls.Cluster-soa"},
             {"app_server2", "soa.server2", "zqj.wls.Cluster-soa"},
             {"myapp_server1", "osb.server1", "zqj.wls.Cluster-osb"}}) {
      const Value& node = model["zqj.wls.ManagedServer-" + server];
      EXPECT_EQ(node["properties"]["vorqId"]["_value"], vorqId) << server;
      EXPECT_EQ(node["requirements"]["zqj.wls.Cluster"], Value::array({cluster})) << server;
    }
    // Removes the copy so the next pass's copyDomain starts from an empty directory.
    fs::remove_all(domain);
  }
}

TEST_F(Introspection, ConfigurationOutsideTheDomainNamespaceIsRefused) {
  struct Case {
    std::string declaration;  // in place of the domain namespace's
    std::string refusal;
  };
  // First the older namespace in place of the current one, then no declaration at all, which
  // leaves <domain> in no namespace.
  for (const Case& c : std::vector<Case>{
           {"xmlns=\"http://www.bea.com/ns/weblogic/920/domain\"",
            "<domain> is in namespace \"http://www.bea.com/ns/weblogic/920/domain\" but only "
            "\"http://xmlns.oracle.com/weblogic/domain\" is read\n"},
           {"",
            "<domain> is in no namespace but only \"http://xmlns.oracle.com/weblogic/domain\" "
            "is read\n"},
       }) {
    SCOPED_TRACE(c.declaration);
    fs::path domain = copyDomain(kDomains / "wls12214-operator-onprem_domain");
    replaceInFile(domain / "config/config.xml", "xmlns=\"http://xmlns.oracle.com/weblogic/domain\"",
                  c.declaration);
    Outcome outcome = run({"introspect", "-d", domain.string()});
    EXPECT_EQ(outcome.status, 255);
    // The refusal follows the parsing message exactly, newline included, and nothing is written.
    EXPECT_EQ(outcome.out, "This was a problem parsing the domain\n" + c.refusal);
    EXPECT_EQ(entries(work_), std::set<std::string>{});
    fs::remove_all(domain);
  }
}

TEST_F(Introspection, AdapterPlanWithAVeryLongXPath) {
  fs::path domain = copyDomain(kDomains / "soa-osb-12213_domain");
  // A 60000-character property name in the deployment plan's XPath predicate must reach the
  // adapter's first instance property as its vorqId.
  const std::string property(60000, 'p');
  replaceInFile(domain / "plans/DbAdapter/Plan_DB.xml", "[name=\"xADataSourceName\"]",
                "[name=\"" + property + "\"]");
  Outcome outcome = run({"introspect", "-d", domain.string()});
  ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
  expectDocuments();
  EXPECT_EQ(entries(work_), (std::set<std::string>{"blueprint", "model", "saxon-9.jar"}));
  Value blueprint = nodeTemplates(document("blueprint"));
  const Value& adapter = blueprint["zqj.wls.JcaAdapter-DbAdapter"];
  EXPECT_EQ(adapter["properties"]["instance"][0]["property"][0]["vorqId"]["_value"], property);
}

// Introspection runs timed, with a stand-in for java that records how long each start took.
class IntrospectionSpeed : public Introspection {
 protected:
  struct Figures {
    size_t javaStarts;
    double total, inJava;  // milliseconds
  };

  // Runs introspect on `domain` in an empty working directory and prints the figures.
  Figures timedIntrospect(const fs::path& domain) {
    fs::remove_all(work_);
    fs::create_directories(work_);
    // The timing directory is named after the domain, so two runs in one test keep separate logs
    // and links.
    TimedJava java(root_.path() / domain.filename());
    auto started = std::chrono::steady_clock::now();
    // Only the timed java's environment is added; the fake tools still come first on PATH through
    // RunProgram.
    Outcome outcome = run({"introspect", "-d", domain.string()}, {.extraEnv = java.Env()});
    double total =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    double inJava = 0;
    // Converts each recorded start from microseconds to milliseconds.
    for (long long microseconds : java.Starts()) inJava += static_cast<double>(microseconds) / 1e3;
    Figures figures{java.Starts().size(), total, inJava};
    // The own share is 100 * (total - inJava) / total; for example, 2000 ms in all with 1500 ms in
    // Java gives 25%.
    std::cout << domain.filename().string() << ": " << figures.javaStarts << " Java starts, "
              << total << " ms in all, " << inJava << " ms in Java, the program's own share "
              << 100 * (total - inJava) / total << "%\n";
    return figures;
  }
};

TEST_F(IntrospectionSpeed, JavaStartsDoNotGrowWithTheDomain) {
  fs::path large = root_.path() / "large_domain";
  // 50 servers, 40 data sources and 20 JMS modules. The large domain must need exactly as many
  // Java starts as the small fixture, at most four.
  writeLargeDomain(large, 50, 40, 20);
  size_t fixtureStarts = timedIntrospect(kDomains / "soa-osb-12213_domain").javaStarts;
  EXPECT_LE(fixtureStarts, 4u);
  EXPECT_EQ(timedIntrospect(large).javaStarts, fixtureStarts);
  // The documents read here are those of the second, large run.
  Value blueprint = nodeTemplates(document("blueprint"));
  EXPECT_TRUE(blueprint.contains("zqj.wls.JdbcDataSource-AppDS40"));
  EXPECT_TRUE(blueprint.contains("zqj.wls.DistributedQueue-AppJmsModule20-Queue"));
  EXPECT_TRUE(nodeTemplates(document("model")).contains("zqj.wls.ManagedServer-osb_server50"));
}

// Not run by default (minutes under the sanitizers): the figures of the README for a domain of
// 10,000 managed servers, from a Release build with --gtest_also_run_disabled_tests.
TEST_F(IntrospectionSpeed, DISABLED_TenThousandServers) {
  fs::path huge = root_.path() / "huge_domain";
  writeLargeDomain(huge, 10000, 40, 20);
  Figures figures = timedIntrospect(huge);
  // Even with 10,000 servers, Java starts exactly four times.
  EXPECT_EQ(figures.javaStarts, 4u);
  EXPECT_TRUE(nodeTemplates(document("model")).contains("zqj.wls.ManagedServer-osb_server10000"));
}

}  // namespace
