/*
 * Tests the introspection driver: IsIndependentAs on hand-built domains, and whole runs of
 * Introspect over the sample domain in a scratch working directory. Each run's returned documents
 * are compared with the files it wrote or the texts it handed to a publisher, and the directory is
 * listed afterwards to see which files remain. The fixture sets the global configuration before
 * each run. The fake publisher records the order of its calls and reads each file at the moment it
 * is handed over.
 */
#include "introspection/introspect/introspect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/testing.h"
#include "core/files.h"
#include "introspection/common/testing.h"
#include "introspection/common/text.h"

namespace introspect {
namespace {

namespace fs = std::filesystem;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

const std::string kSource = VORQ_SOURCE_DIR;
const std::string kSoa11g = kSource + "/introspection/testdata/domains/soa-11117_domain";

// Builds a domain whose admin server "AdminServer" runs on `adminMachine` and comes first in
// Server, followed by the managed servers. Each server is given as a name, an empty second field
// and a machine name.
wls::Domain domainOf(const std::string& adminMachine, std::vector<wls::Machine> machines,
                     std::vector<wls::Server> managedServers) {
  wls::Domain domain;
  domain.AdminServerName = "AdminServer";
  domain.Machine = std::move(machines);
  domain.Server.push_back({"AdminServer", "", adminMachine});
  for (wls::Server& server : managedServers) domain.Server.push_back(std::move(server));
  return domain;
}

TEST(IsIndependentAs, ComparesTheManagedServersHostsWithTheAdminMachinesAddress) {
  struct Case {
    std::string name;
    wls::Domain domain;
    bool independent;
    std::string untargeted;
  };
  // Three machines at distinct addresses. Unless a case brings its own list, m3 is never named by
  // a server, so it is the expected untargeted machine.
  std::vector<wls::Machine> machines{{"m1", "10.0.0.1"}, {"m2", "10.0.0.2"}, {"m3", "10.0.0.3"}};
  for (const Case& c : std::vector<Case>{
           {"own host", domainOf("m1", machines, {{"s1", "", "m2"}}), true, "m3"},
           {"same address",
            domainOf("m1", {{"m1", "10.0.0.1"}, {"m2", "10.0.0.1"}, {"m3", "10.0.0.3"}},
                     {{"s1", "", "m2"}}),
            false, "m3"},
           {"same machine", domainOf("m1", machines, {{"s1", "", "m1"}}), false, "m3"},
           {"machine unknown", domainOf("unknown", machines, {{"s1", "", "m2"}}), false, ""},
           {"unlisted machine", domainOf("m1", machines, {{"s1", "", "elsewhere"}}), true, "m3"},
           {"last untargeted", domainOf("m1", {{"m1", "a"}, {"m3", "c"}, {"m4", "d"}}, {}), true,
            "m4"},
           {"all targeted", domainOf("m1", {{"m1", "a"}}, {}), true, ""},
       }) {
    auto [independent, untargeted] = IsIndependentAs(c.domain);
    EXPECT_EQ(independent, c.independent) << c.name;
    EXPECT_EQ(untargeted, c.untargeted) << c.name;
  }
}

// The file names in `dir` as a set, so the checks ignore the order of the listing.
std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// A failed read marks the test failed and still returns what was read, usually "".
std::string readFile(const std::string& path) {
  std::string content, error;
  EXPECT_TRUE(core::ReadFile(path, content, error)) << error;
  return content;
}

class IntrospectTest : public ::testing::Test {
 protected:
  // Runs on the sample domain, writing the files "blueprint" and "model", with the platform model
  // and the products' data sources included.
  void SetUp() override {
    DomainHome = kSoa11g;
    Export = IntrospectModel = IncludeComputed = true;
  }
  void TearDown() override { DomainHome.clear(); }

  // A built-in stylesheet with one text changed, as a user might keep it.
  std::string changedStylesheet(const std::string& name, const std::string& from,
                                const std::string& to) {
    // The built-in stylesheet's text from the source tree, with every `from` replaced by `to`.
    return common::ReplaceAll(common::testing::SourceFile("introspection/data/" + name), from, to);
  }

  // Tests write into it by relative path and list "." afterwards, so each run takes place in this
  // directory.
  common::testing::ScratchWorkDir scratch_;
};

// Stylesheets under home/.vorq/introspection take the place of the built-in ones of the same name.
// The changed descriptions prove that the user's copies were used.
TEST_F(IntrospectTest, UsersOwnStylesheetsReplaceTheBuiltInOnes) {
  scratch_.Write("home/.vorq/introspection/config2vorq.xslt",
                 changedStylesheet("config2vorq.xslt", "Introspected Blueprint", "Mine"));
  scratch_.Write("home/.vorq/introspection/config2model.xslt",
                 changedStylesheet("config2model.xslt", "Introspected Environment", "Also mine"));
  CaptureStdout();
  Documents documents = Introspect();
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(documents.blueprint.Description, "Mine");
  ASSERT_TRUE(documents.model);
  EXPECT_EQ(documents.model->Description, "Also mine");
  // No publisher was given, so the model refers to the fixed id instead of a published blueprint.
  EXPECT_EQ(documents.model->Blueprint.ID, "REPLACE_ME");
  EXPECT_EQ(readFile("blueprint"), vorqstudio::spec::Write(documents.blueprint));
  EXPECT_EQ(readFile("model"), vorqstudio::spec::Write(*documents.model));
  // Only the outputs, the user's own tree and saxon-9.jar remain; no stylesheet that the run wrote
  // is left behind.
  EXPECT_EQ(entries("."), (std::set<std::string>{"blueprint", "home", "model", "saxon-9.jar"}));
}

// The user's model stylesheet is not valid, so the run fails after the blueprint is written. The
// jms2vorq.xslt the user placed beforehand must survive the cleanup.
TEST_F(IntrospectTest, AFailedRunStillRemovesTheStylesheetsItWrote) {
  scratch_.Write("home/.vorq/introspection/config2model.xslt", "<not-a-stylesheet/>");
  scratch_.Write("jms2vorq.xslt", common::testing::SourceFile("introspection/data/jms2vorq.xslt"));
  EXPECT_TRUE(
      core::testing::ExpectExit(1, [] { Introspect(); }).ends_with("There was an issue running XSLT for Model\n"
                                    "ProcessXslt: exit status 2\n"));
  // "blueprint" exists but "model" does not, because the failure came between the two.
  EXPECT_EQ(entries("."),
            (std::set<std::string>{"blueprint", "home", "jms2vorq.xslt", "saxon-9.jar"}));
}

// Records each call in order and the text each published file held when it was handed over.
class FakePublisher : public Publisher {
 public:
  std::vector<std::string> calls;
  std::vector<std::string> published;

  std::string PushJsonBlueprint(const std::string& path) override {
    record("blueprint", path);
    // The id contains a quote, so the test can see that it reaches the model escaped and still
    // intact.
    return "bp/42\"";
  }
  void PushJsonModel(const std::string& path) override { record("model", path); }
  std::string PushInfraProvider(const wls::Domain& domain) override {
    calls.push_back("infra " + domain.AdminServerName);
    return "";
  }
  std::string AdminIpAddress() override { return "203.0.113.7"; }

 private:
  // The file is read right away, because the driver is expected to have removed it by the end of
  // the run.
  void record(const std::string& what, const std::string& path) {
    calls.push_back(what);
    published.push_back(readFile(path));
  }
};

// PushInfra is switched on just for this run and off again, since the fixture does not reset it.
TEST_F(IntrospectTest, PublishingHandsBothDocumentsOverAndKeepsNoTemporaryFile) {
  FakePublisher publisher;
  PushInfra = true;
  CaptureStdout();
  Documents documents = Introspect(&publisher);
  PushInfra = false;
  // With a publisher, the run prints only the line naming the configuration file it read.
  EXPECT_EQ(GetCapturedStdout(), "Reading " + kSoa11g + "/config/config.xml\n");
  // The blueprint is published first so that its id is known. The hosts are registered before the
  // model goes out.
  EXPECT_EQ(publisher.calls, (std::vector<std::string>{"blueprint", "infra AdminServer", "model"}));
  ASSERT_TRUE(documents.model);
  EXPECT_EQ(documents.model->Blueprint.ID, "bp/42\"");
  ASSERT_EQ(publisher.published.size(), 2u);
  EXPECT_EQ(publisher.published[0], vorqstudio::spec::Write(documents.blueprint));
  EXPECT_EQ(publisher.published[1], vorqstudio::spec::Write(*documents.model));
  EXPECT_EQ(entries("."), (std::set<std::string>{"blueprint", "model", "saxon-9.jar"}));
}

}  // namespace
}  // namespace introspect
