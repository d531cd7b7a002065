/*
 * Tests the JMS generator against the fixture domain, with the global `Domain` pointing at it
 * during each fixture test and cleared afterwards. The output is checked in two ways: as a
 * sequence of node-template keys pulled out with a regular expression, since two modules can write
 * the same key, and as single nodes parsed from the first place their key appears. Further tests
 * cover escaping of odd module names, a domain without config/jms, failing runs, the equality of
 * the batched and single-file outputs, and the JSON helpers that both stylesheets must share
 * unchanged.
 */
#include "introspection/jms_gen/jms_gen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "core/json.h"
#include "introspection/common/assets.h"
#include "introspection/common/testing.h"
#include "introspection/common/xslt.h"
#include "introspection/wls/testing.h"

namespace jms_gen {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kFixture =
    std::string(VORQ_SOURCE_DIR) + "/introspection/testdata/generators/resources_domain";

// The node-template keys in the order written (two modules may write the same key).
std::vector<std::string> keysInOrder(const std::string& text) {
  std::vector<std::string> keys;
  // Captures the key before each `:{"id"`, which begins every node template; repeated keys are
  // kept, so a key written by two modules shows up twice.
  std::regex key(R"re("(zqj\.wls\.[A-Za-z]+-[^"]*)":\{"id")re");
  for (std::sregex_iterator it(text.begin(), text.end(), key), end; it != end; ++it) {
    keys.push_back((*it)[1]);
  }
  return keys;
}

class JmsGenTest : public ::testing::Test {
 protected:
  // Points the global `Domain` at `domain_`; TearDown clears it, which also covers tests that
  // re-point it at a local domain.
  void SetUp() override {
    common::PrepareSaxon();
    domain_ = wls::LoadDomain(kFixture);
    Domain = &domain_;
  }
  void TearDown() override { Domain = nullptr; }

  // The node template under `key` written for the module AppJmsModule.
  std::string appNode(const std::string& key) {
    std::string text = Generate(kFixture);
    // Finds the first place the key appears as a node; for the AppJmsModule keys checked this way,
    // that place is the only one.
    size_t start = text.find("\"" + key + "\":{\"id\"");
    EXPECT_NE(start, std::string::npos) << key;
    // Parsing from `start` on takes in this node and the nodes after it, all within the one text,
    // so `parsed[key]` is the node that was found.
    core::json::Value parsed = common::testing::ParseFragments(text.substr(start));
    return core::json::Dump(parsed[key]);
  }

  common::testing::ScratchWorkDir dir_;
  wls::Domain domain_;
};

// a-other-jms.xml sorts before b-app-jms.xml, so OtherModule's nodes come first; within a module
// the kinds follow the stylesheet's fixed order, and ForeignServer-SharedFS appears twice because
// it carries no module name.
TEST_F(JmsGenTest, ModulesInFileNameOrderKindsInFixedOrderInOneJavaStart) {
  common::testing::JavaStartCounter counter(dir_.Path());
  std::string text = Generate(kFixture);
  EXPECT_EQ(counter.Starts(), 1);
  EXPECT_THAT(keysInOrder(text),
              ElementsAre("zqj.wls.JmsConnectionFactory-OtherModule-OtherCF",
                          "zqj.wls.ForeignServer-SharedFS",
                          "zqj.wls.JmsConnectionFactory-AppJmsModule-AppCF",
                          "zqj.wls.JmsConnectionFactory-AppJmsModule-DefaultCF",
                          "zqj.wls.DistributedQueue-AppJmsModule-AppQueue",
                          "zqj.wls.DistributedQueue-AppJmsModule-AppErrorQueue",
                          "zqj.wls.DistributedTopic-AppJmsModule-AppTopic",
                          "zqj.wls.SafErrorHandling-AppJmsModule-ErrorHandling",
                          "zqj.wls.SafErrorHandling-AppJmsModule-LoggingHandling",
                          "zqj.wls.SafImportedDestination-AppJmsModule-RemoteSafDest",
                          "zqj.wls.SafImportedDestination-AppJmsModule-NilSafDest",
                          "zqj.wls.SafRemoteContext-AppJmsModule-RemoteContext",
                          "zqj.wls.SafRemoteContext-AppJmsModule-AnonymousContext",
                          "zqj.wls.ForeignServer-SharedFS", "zqj.wls.Quota-AppQuota",
                          "zqj.wls.Quota-ModuleQuota"));
  // Product modules, modules named by no resource, ".XML" and other files give nothing.
  EXPECT_THAT(text, Not(HasSubstr("ShouldNotAppear")));
  // A leftover placeholder would mean a module's output was not given its name.
  EXPECT_THAT(text, Not(HasSubstr("MODULE_PLACEHOLDER")));
  EXPECT_TRUE(text.ends_with("},"));
  EXPECT_NO_THROW(common::testing::ParseFragments(text));
}

// AppCF names its sub-deployment and so gains a second requirement; DefaultCF has none, and its
// backslash and quotes in the JNDI name come out as JSON escapes.
TEST_F(JmsGenTest, ConnectionFactoryOnItsSubDeployment) {
  EXPECT_EQ(appNode("zqj.wls.JmsConnectionFactory-AppJmsModule-AppCF"),
            R"({"id":"zqj.wls.JmsConnectionFactory-AppJmsModule-AppCF","name":"AppCF",)"
            R"("type":"zqj.wls.JmsConnectionFactory","properties":{)"
            R"("attachJmsxUserId":{"_value":"false"},"clientIdPolicy":{"_value":"Restricted"},)"
            R"("maxMessagesPerSession":{"_value":"10"},)"
            R"("subscriptionSharingPolicy":{"_value":"Exclusive"},)"
            R"("xaConnectionFactoryEnabled":{"_value":"true"},"jndiName":{"_value":"jms/AppCF"},)"
            R"("sendTimeout":{"_value":"10"},"loadBalancingEnabled":{"_value":"true"},)"
            R"("serverAffinityEnabled":{"_value":"false"},"transactionTimeout":{"_value":"3600"},)"
            R"("vorqId":{"_value":"zqj.wls.JmsConnectionFactory-AppJmsModule-AppCF"},)"
            R"("name":{"_value":"AppCF"}},"requirements":{)"
            R"("zqj.wls.SubDeployment":["zqj.wls.SubDeployment-AppSubDeployment"],)"
            R"("zqj.wls.JmsModule":["zqj.wls.JmsModule-AppJmsModule"]},"capabilities":{}})");
  EXPECT_EQ(appNode("zqj.wls.JmsConnectionFactory-AppJmsModule-DefaultCF"),
            R"({"id":"zqj.wls.JmsConnectionFactory-AppJmsModule-DefaultCF","name":"DefaultCF",)"
            R"("type":"zqj.wls.JmsConnectionFactory","properties":{)"
            R"("jndiName":{"_value":"jms\\Default \"CF\""},)"
            R"("vorqId":{"_value":"zqj.wls.JmsConnectionFactory-AppJmsModule-DefaultCF"},)"
            R"("name":{"_value":"DefaultCF"}},)"
            R"("requirements":{"zqj.wls.JmsModule":["zqj.wls.JmsModule-AppJmsModule"]},)"
            R"("capabilities":{}})");
}

// The queue points to its error queue and its quota by node id; the topic has neither an error
// destination nor a load-balancing policy.
TEST_F(JmsGenTest, DistributedDestinationsReferToTheirErrorQueueAndQuota) {
  EXPECT_EQ(
      appNode("zqj.wls.DistributedQueue-AppJmsModule-AppQueue"),
      R"({"id":"zqj.wls.DistributedQueue-AppJmsModule-AppQueue","name":"AppQueue",)"
      R"("type":"zqj.wls.DistributedQueue","properties":{"jndiName":{"_value":"jms/AppQueue"},)"
      R"("errorDestinationId":{"_value":"zqj.wls.DistributedQueue-AppJmsModule-AppErrorQueue"},)"
      R"("expirationPolicy":{"_value":"Redirect"},"redeliveryLimit":{"_value":"3"},)"
      R"("forwardDelay":{"_value":"-1"},"redeliveryDelay":{"_value":"5000"},)"
      R"("loadBalancingPolicy":{"_value":"Round-Robin"},)"
      R"("resetDeliveryCountOnForward":{"_value":"true"},)"
      R"("quotaId":{"_value":"zqj.wls.Quota-AppQuota"},)"
      R"("maximumMessageSize":{"_value":"10000000"},)"
      R"("vorqId":{"_value":"zqj.wls.DistributedQueue-AppJmsModule-AppQueue"},)"
      R"("name":{"_value":"AppQueue"}},"requirements":{)"
      R"("zqj.wls.SubDeployment":["zqj.wls.SubDeployment-AppSubDeployment"],)"
      R"("zqj.wls.JmsModule":["zqj.wls.JmsModule-AppJmsModule"]},"capabilities":{}})");
  // A topic has no error destination, load-balancing policy or delivery-count reset.
  EXPECT_EQ(
      appNode("zqj.wls.DistributedTopic-AppJmsModule-AppTopic"),
      R"({"id":"zqj.wls.DistributedTopic-AppJmsModule-AppTopic","name":"AppTopic",)"
      R"("type":"zqj.wls.DistributedTopic","properties":{"jndiName":{"_value":"jms/AppTopic"},)"
      R"("expirationPolicy":{"_value":"Discard"},"redeliveryLimit":{"_value":"5"},)"
      R"("expirationLoggingFormat":{"_value":"%header%"},"forwardDelay":{"_value":"2"},)"
      R"("redeliveryDelay":{"_value":"1000"},"forwardingPolicy":{"_value":"Partitioned"},)"
      R"("deliveryMode":{"_value":"Persistent"},)"
      R"("jmsCreateDestinationIdentifier":{"_value":"AppTopic"},)"
      R"("quotaId":{"_value":"zqj.wls.Quota-AppQuota"},)"
      R"("maximumMessageSize":{"_value":"20000"},)"
      R"("vorqId":{"_value":"zqj.wls.DistributedTopic-AppJmsModule-AppTopic"},)"
      R"("name":{"_value":"AppTopic"}},"requirements":{)"
      R"("zqj.wls.SubDeployment":["zqj.wls.SubDeployment-AppSubDeployment"],)"
      R"("zqj.wls.JmsModule":["zqj.wls.JmsModule-AppJmsModule"]},"capabilities":{}})");
}

// Nil markers in the descriptor produce an empty value or leave a reference out entirely, the
// remote context's password comes out as "?", and a context without credentials gets neither a
// user name nor a password.
TEST_F(JmsGenTest, SafResourcesHonourNilMarkersAndHideThePassword) {
  EXPECT_EQ(appNode("zqj.wls.SafErrorHandling-AppJmsModule-ErrorHandling"),
            R"({"id":"zqj.wls.SafErrorHandling-AppJmsModule-ErrorHandling","name":"ErrorHandling",)"
            R"("type":"zqj.wls.SafErrorHandling","properties":{"policy":{"_value":"Log"},)"
            R"("safErrorDestination":{"_value":""},)"
            R"("vorqId":{"_value":"zqj.wls.SafErrorHandling-AppJmsModule-ErrorHandling"},)"
            R"("name":{"_value":"ErrorHandling"}},)"
            R"("requirements":{"zqj.wls.JmsModule":["zqj.wls.JmsModule-AppJmsModule"]},)"
            R"("capabilities":{}})");
  EXPECT_THAT(appNode("zqj.wls.SafErrorHandling-AppJmsModule-LoggingHandling"),
              HasSubstr(R"("logFormat":{"_value":"%header% C:\\logs\\saf \"x\""})"));
  EXPECT_EQ(appNode("zqj.wls.SafImportedDestination-AppJmsModule-RemoteSafDest"),
            R"({"id":"zqj.wls.SafImportedDestination-AppJmsModule-RemoteSafDest",)"
            R"("name":"RemoteSafDest","type":"zqj.wls.SafImportedDestination","properties":{)"
            R"("jndiPrefix":{"_value":"saf_"},)"
            R"("safErrorHandlingId":{"_value":"zqj.wls.SafErrorHandling-ErrorHandling"},)"
            R"("safRemoteContextId":{"_value":"zqj.wls.SafRemoteContext-RemoteContext"},)"
            R"("timeToLiveDefault":{"_value":"0"},"unitOfOrderRouting":{"_value":"Hash"},)"
            R"("useSafTimeToLiveDefault":{"_value":"false"},"safQueue":[)"
            R"({"localJndiName":{"_value":"jms/local/RemoteQueue"},)"
            R"("nonPersistentQos":{"_value":"At-Least-Once"},)"
            R"("remoteJndiName":{"_value":"jms/RemoteQueue"},)"
            R"("timeToLiveDefault":{"_value":"60000"},"unitOfOrderRouting":{"_value":"Hash"},)"
            R"("useSafTimeToLiveDefault":{"_value":"true"},)"
            R"("vorqId":{"_value":"AppJmsModule-RemoteSafQueue"},)"
            R"("name":{"_value":"RemoteSafQueue"}},)"
            R"({"persistentQos":{"_value":"Exactly-Once"},)"
            R"("remoteJndiName":{"_value":"jms/RemoteQueue2"},)"
            R"("vorqId":{"_value":"AppJmsModule-RemoteSafQueue2"},)"
            R"("name":{"_value":"RemoteSafQueue2"}}],)"
            R"("vorqId":{"_value":"zqj.wls.SafImportedDestination-AppJmsModule-RemoteSafDest"},)"
            R"("name":{"_value":"RemoteSafDest"}},"requirements":{)"
            R"("zqj.wls.SubDeployment":["zqj.wls.SubDeployment-AppSubDeployment"],)"
            R"("zqj.wls.JmsModule":["zqj.wls.JmsModule-AppJmsModule"]},"capabilities":{}})");
  // NilSafDest has no error handling, no remote context and no sub-deployment, so none of those
  // references or requirements appear.
  std::string nil = appNode("zqj.wls.SafImportedDestination-AppJmsModule-NilSafDest");
  EXPECT_THAT(nil, Not(HasSubstr("safErrorHandlingId")));
  EXPECT_THAT(nil, Not(HasSubstr("safRemoteContextId")));
  EXPECT_THAT(nil, Not(HasSubstr("zqj.wls.SubDeployment")));
  EXPECT_THAT(appNode("zqj.wls.SafRemoteContext-AppJmsModule-RemoteContext"),
              HasSubstr(R"("loginUrl":{"_value":"t3://remotehost:7001"},)"
                        R"("username":{"_value":"saf_user"},"password":{"_value":"?"},)"));
  std::string anonymous = appNode("zqj.wls.SafRemoteContext-AppJmsModule-AnonymousContext");
  EXPECT_THAT(anonymous, Not(HasSubstr("username")));
  EXPECT_THAT(anonymous, Not(HasSubstr("password")));
}

// The search starts after the first mention of AppJmsModule, so it finds AppJmsModule's copy of
// ForeignServer-SharedFS rather than OtherModule's earlier one.
TEST_F(JmsGenTest, ForeignServerAndQuotaKeysCarryNoModuleName) {
  std::string text = Generate(kFixture);
  size_t app = text.find("\"zqj.wls.ForeignServer-SharedFS\"", text.find("AppJmsModule"));
  core::json::Value parsed = common::testing::ParseFragments(text.substr(app));
  EXPECT_EQ(
      core::json::Dump(parsed["zqj.wls.ForeignServer-SharedFS"]["properties"]),
      R"({"initialContextFactory":{"_value":"weblogic.jndi.WLInitialContextFactory"},)"
      R"("defaultTargetingEnabled":{"_value":"false"},)"
      R"("jndiProperties":{"_value":"remote_admin"},)"
      R"("connectionUrl":{"_value":"t3://remotehost:7001"},)"
      R"("jndiPropertiesCredential":{"_value":"{AES256}JnDiCrEdEnTiAl9x8y7z="},)"
      R"("foreignDestination":[{"localJndiName":{"_value":"jms/local/Orders"},)"
      R"("remoteJndiName":{"_value":"jms/Orders"},"vorqId":{"_value":"AppJmsModule-RemoteOrders"},)"
      R"("name":{"_value":"RemoteOrders"}},{"localJndiName":{"_value":"jms/local/Events"},)"
      R"("vorqId":{"_value":"AppJmsModule-RemoteEvents"},"name":{"_value":"RemoteEvents"}}],)"
      R"("foreignConnectionFactory":[{"localJndiName":{"_value":"jms/local/CF"},)"
      R"("remoteJndiName":{"_value":"jms/CF"},"username":{"_value":"remote_user"},)"
      R"("password":{"_value":"{AES256}Rm0tEcFpAsSw0rD3nCrYpTeD4bC="},)"
      R"("vorqId":{"_value":"AppJmsModule-RemoteCF"},"name":{"_value":"RemoteCF"}}],)"
      R"("vorqId":{"_value":"zqj.wls.ForeignServer-SharedFS"},"name":{"_value":"SharedFS"}})");
  // A quota's key has no module name in it; a module-level quota names its module in `jmsModuleId`
  // instead.
  EXPECT_EQ(core::json::Dump(parsed["zqj.wls.Quota-ModuleQuota"]["properties"]),
            R"({"jmsModuleId":{"_value":"zqj.wls.JmsModule-AppJmsModule"},)"
            R"("policy":{"_value":"Preemptive"},)"
            R"("vorqId":{"_value":"zqj.wls.Quota-ModuleQuota"},"name":{"_value":"ModuleQuota"}})");
  EXPECT_EQ(core::json::Dump(parsed["zqj.wls.Quota-AppQuota"]["properties"]),
            R"({"policy":{"_value":"FIFO"},"shared":{"_value":"true"},)"
            R"("messageMaximum":{"_value":"100000"},)"
            R"("vorqId":{"_value":"zqj.wls.Quota-AppQuota"},"name":{"_value":"AppQuota"}})");
}

// A module name with a quote and a backslash must survive the placeholder replacement and come
// back unchanged in both the key and the requirement.
TEST_F(JmsGenTest, ModuleNameIsEscapedWhereThePlaceholderStood) {
  dir_.Write("odd_domain/config/jms/odd-jms.xml",
             R"(<weblogic-jms xmlns="http://xmlns.oracle.com/weblogic/weblogic-jms">)"
             R"(<connection-factory name="CF"/></weblogic-jms>)");
  wls::Domain domain;
  domain.JmsSystemResource.push_back({"Odd\"Mod\\", "jms/odd-jms.xml"});
  Domain = &domain;
  core::json::Value parsed = common::testing::ParseFragments(Generate(dir_.Path() + "/odd_domain"));
  const core::json::Value& node = parsed["zqj.wls.JmsConnectionFactory-Odd\"Mod\\-CF"];
  EXPECT_EQ(node["requirements"]["zqj.wls.JmsModule"][0], "zqj.wls.JmsModule-Odd\"Mod\\");
}

// A domain without config/jms gives empty text, so the placeholder becomes nothing, and Java is
// never started.
TEST_F(JmsGenTest, NoJmsDirectoryNoTextAndNoJava) {
  dir_.Write("bare_domain/config/config.xml", "<domain/>");
  common::testing::JavaStartCounter counter(dir_.Path());
  EXPECT_EQ(Replace("[JMS_PLACEHOLDER]", dir_.Path() + "/bare_domain"), "[]");
  EXPECT_EQ(counter.Starts(), 0);
}

// Output for each descriptor must not depend on the other files in the batch.
TEST_F(JmsGenTest, EachFragmentIsWhatTheDescriptorGivesOnItsOwn) {
  std::vector<std::string> files = {kFixture + "/config/jms/a-other-jms.xml",
                                    kFixture + "/config/jms/b-app-jms.xml"};
  common::EnsureAsset(jmsXslt, "");
  common::XsltBatch batch = common::ProcessXsltJavaOverFiles(jmsXslt, files);
  ASSERT_TRUE(batch.ok);
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(batch.outputs[i], common::ProcessXsltJava(jmsXslt, files[i]).output) << files[i];
  }
}

// A truncated descriptor ends the process with status 255; the printed output names the file and
// ends with one "exit status 2" line.
TEST_F(JmsGenTest, FailedStylesheetRunEndsWithStatus255) {
  dir_.Write("bad_domain/config/jms/bad-jms.xml", "<weblogic-jms>");
  wls::Domain domain;
  domain.JmsSystemResource.push_back({"BadModule", "jms/bad-jms.xml"});
  Domain = &domain;
  std::string printed =
      wls::testing::ExpectExit(255, [&] { Generate(dir_.Path() + "/bad_domain"); });
  EXPECT_THAT(printed, HasSubstr("bad-jms.xml"));
  EXPECT_TRUE(printed.ends_with("\nexit status 2\n")) << printed;
}

// Each stylesheet stands alone, so both carry the JSON text helpers; they must not drift apart.
TEST(Stylesheets, ShareTheSameJsonTextHelpers) {
  auto helpers = [](const std::string& file) {
    std::string text = common::testing::SourceFile("introspection/data/" + file);
    size_t start = text.find("<xsl:function name=\"json:string\"");
    size_t end = text.find("<!-- End of the JSON text helpers. -->");
    EXPECT_NE(start, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    return text.substr(start, end - start);
  };
  EXPECT_EQ(helpers("jms2vorq.xslt"), helpers("jdbc2vorq.xslt"));
}

// A name matches only when it begins with a prefix, in the same case; a prefix found later in the
// name, as in "AppSOAJMSModule", does not count.
TEST(IsProductModule, NamesBeginningWithAProductPrefix) {
  EXPECT_TRUE(IsProductModule("SOAJMSModule"));
  EXPECT_TRUE(IsProductModule("BamCQServiceJmsSystemResource-extra"));
  EXPECT_TRUE(IsProductModule("UMSJMSSystemResource"));
  EXPECT_FALSE(IsProductModule("soajmsmodule"));
  EXPECT_FALSE(IsProductModule("AppSOAJMSModule"));
  EXPECT_FALSE(IsProductModule(""));
}

}  // namespace
}  // namespace jms_gen
