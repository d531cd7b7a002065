/*
 * Runs the driver with the real model-server publisher against a loopback test server. The server
 * returns canned replies and records every request with its method, target, body and
 * authorization. The tests check the order and content of the requests, the host registration sent
 * to the pre-existing provider, and the exit status and message of each failure. TearDown resets
 * every global the tests touch, so no setting carries over into another test.
 */
#include "introspection/introspect/publisher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "introspection/common/testing.h"
#include "introspection/vorqstudio/publish.h"
#include "introspection/vorqstudio/spec/spec.h"
#include "introspection/vorqstudio/testserver/model_server.h"

namespace introspect {
namespace {

using ::testing::HasSubstr;
using testserver::kBlueprintsPath;
using testserver::kModelsPath;
using testserver::kProvidersPath;
using testserver::ModelServer;
using testserver::RunCapturing;

const std::string kSoa11g =
    std::string(VORQ_SOURCE_DIR) + "/introspection/testdata/domains/soa-11117_domain";

// One pre-existing provider that already knows the domain's first machine.
constexpr char kProviders[] =
    R"({"data":[{"id":"p0","name":"cloud","type":"OCI"},{"id":"p1","name":"own",)"
    R"("type":"PRE_EXISTING","custom":{"kept":true},"regions":[{"name":"r","hosts":[)"
    R"({"id":"soa11ghost.example.com","hostName":"soa11ghost.example.com","sshPort":22}]}]}]})";

// The driver's settings point at a loopback model server for the length of a test.
class PublisherTest : public ::testing::Test {
 protected:
  // The provider list and the update of p1 succeed unless a test overrides them.
  void SetUp() override {
    DomainHome = kSoa11g;
    Export = IntrospectModel = IncludeComputed = PushInfra = true;
    VorqHost = "127.0.0.1";
    VorqPort = server.PortText();
    VorqKey = "k3y";
    EnvId = "env-1";
    CredentialPassword = "s3cret-Pw";
    server.SetReply("GET", kProvidersPath, {200, kProviders});
    server.SetReply("PUT", std::string(kProvidersPath) + "/p1", {200, "{}"});
  }
  void TearDown() override {
    DomainHome = VorqHost = VorqPort = VorqKey = EnvId = InfraId = "";
    Export = IntrospectModel = IncludeComputed = PushInfra = Soacs = false;
    CredentialPassword = vorqstudio::kDefaultCredentialPassword;
    AddressServiceUrl = vorqstudio::kDefaultAddressServiceUrl;
  }

  // RunCapturing returns the run's output and status. The tests expect status -1 when Introspect
  // returns without exiting.
  testserver::Outcome introspect(Documents& documents) {
    return RunCapturing([&] { documents = Introspect(&publisher); });
  }

  ModelServer server;
  ModelServerPublisher publisher;
  common::testing::ScratchWorkDir scratch;
};

TEST_F(PublisherTest, PublishesBothDocumentsAndRegistersOnlyTheNewHost) {
  Documents documents;
  auto outcome = introspect(documents);
  ASSERT_EQ(outcome.status, -1) << outcome.output;
  std::string at = "127.0.0.1:" + server.PortText();
  EXPECT_THAT(outcome.output, HasSubstr("New blueprint pushed to Vorq Studio at " + at + "\n"));
  EXPECT_THAT(outcome.output, HasSubstr("Updated infrastructure provider [own] in Vorq Studio"));
  EXPECT_THAT(outcome.output, HasSubstr("New model pushed to Vorq Studio at " + at + "\n"));
  // The password goes into the request body but must never appear in the output.
  EXPECT_THAT(outcome.output, ::testing::Not(HasSubstr("s3cret-Pw")));

  std::vector<std::string> order;
  for (const auto& request : server.Requests())
    order.push_back(request.method + " " + request.target);
  // The provider list is fetched only after the blueprint is published, and the model is sent
  // last.
  EXPECT_EQ(order,
            (std::vector<std::string>{"POST " + std::string(kBlueprintsPath),
                                      "GET " + std::string(kProvidersPath) + "?dataFilters=detail",
                                      "PUT " + std::string(kProvidersPath) + "/p1",
                                      "POST " + std::string(kModelsPath)}));
  auto requests = server.Requests();
  EXPECT_EQ(requests[0].body, vorqstudio::spec::Write(documents.blueprint));
  EXPECT_EQ(requests[0].authorization, "Bearer k3y");
  ASSERT_TRUE(documents.model);
  EXPECT_EQ(requests[3].body, vorqstudio::spec::Write(*documents.model));
  // The model carries the id that the test server answered for the blueprint.
  EXPECT_EQ(documents.model->Blueprint.ID, "bp-1");
  // InfraId was empty, so p1, the first PRE_EXISTING provider, is chosen and written back to the
  // global.
  EXPECT_EQ(InfraId, "p1");
  EXPECT_EQ(documents.model->InfrastructureProviderSelection.ID, "p1");

  core::json::Value sent = core::json::Parse(requests[2].body);
  // The update keeps the provider's own members that it does not manage.
  EXPECT_EQ(sent["custom"], core::json::Parse(R"({"kept":true})"));
  const core::json::Value& region = sent["regions"][0];
  // The known host plus the one new host. The single credential belongs to the new host only.
  ASSERT_EQ(region["hosts"].size(), 2u);
  EXPECT_EQ(region["hosts"][1]["hostName"], "soa11ghost2.example.com");
  EXPECT_EQ(region["hosts"][1]["environments"][0]["id"], "env-1");
  EXPECT_EQ(region["sshConnectionCredentials"],
            core::json::Parse(R"([{"userName":"oracle","type":"VORQ_USER","password":"s3cret-Pw",)"
                              R"("id":"soa11ghost2.example.com-oracle","keyPair":{"id":""}}])"));
}

TEST_F(PublisherTest, ProviderFailuresEndTheRunWithStatus1BeforeTheModel) {
  struct Case {
    std::string infraId;
    int listStatus;
    std::string listBody;
    std::string error;
  };
  // Cases in order: no pre-existing provider at all, an id naming a provider of another type, an
  // id that is not listed, and a list that is not JSON.
  const Case cases[] = {
      {"",
       200, R"({"data":[{"id":"p0","type":"OCI"}]})",
       "Could not find any pre existing infrastructure provider"},
      {"p0",
       200, kProviders,
       "Cannot use Infrastructure Provider p0 as it is not of type 'PRE_EXISTING'"},
      {"p7",
       200, kProviders,
       "Could not find a suitable infrastructure provider. You provided id of 'p7'"},
      {"", 200, "<html>maintenance</html>", "parse error"},
  };
  for (const Case& c : cases) {
    InfraId = c.infraId;
    server.SetReply("GET", kProvidersPath, {c.listStatus, c.listBody});
    Documents documents;
    auto outcome = introspect(documents);
    EXPECT_EQ(outcome.status, 1) << c.error;
    EXPECT_THAT(outcome.output, HasSubstr("Issue pushing infrastructure provider details\n"));
    EXPECT_THAT(outcome.output, HasSubstr(c.error));
  }
  // The cases share one server, so these checks cover all four runs: none of them reached the
  // model or updated a provider.
  EXPECT_TRUE(server.RequestsTo("POST", kModelsPath).empty());
  EXPECT_TRUE(server.RequestsTo("PUT", std::string(kProvidersPath) + "/p1").empty());
}

// Nothing listens on the port, so the first request fails and the run ends with 255 before
// anything reaches the test server.
TEST_F(PublisherTest, AnUnreachableModelServerEndsTheRunWith255) {
  VorqPort = std::to_string(testserver::UnusedPort());
  Documents documents;
  auto outcome = introspect(documents);
  EXPECT_EQ(outcome.status, 255);
  EXPECT_THAT(outcome.output, HasSubstr("POST http://127.0.0.1:" + VorqPort + kBlueprintsPath));
  EXPECT_THAT(outcome.output, HasSubstr("Error occurred publishing to Vorq Studio\n"));
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(PublisherTest, TheCloudVariantPutsThePublicAddressIntoTheModel) {
  PushInfra = false;
  Soacs = true;
  // The public address is fetched from the test server instead of the default service.
  AddressServiceUrl = "http://127.0.0.1:" + server.PortText() + testserver::kAddressPath;
  Documents documents;
  auto outcome = introspect(documents);
  ASSERT_EQ(outcome.status, -1) << outcome.output;
  EXPECT_EQ(server.RequestsTo("GET", testserver::kAddressPath).size(), 1u);
  ASSERT_TRUE(documents.model);
  std::string model = vorqstudio::spec::Write(*documents.model);
  // The address lands as the value of an "id" property in the model.
  EXPECT_THAT(model, HasSubstr(R"("id":{"_value":"203.0.113.7"})"));
  EXPECT_THAT(model, ::testing::Not(HasSubstr("ADMIN_PUBLIC_PLACEHOLDER")));

  // An answer that is not a plain address makes the second run end with 255.
  server.SetReply("GET", testserver::kAddressPath, {200, "<html>captive portal</html>"});
  outcome = introspect(documents);
  EXPECT_EQ(outcome.status, 255);
  EXPECT_THAT(outcome.output, HasSubstr("Error determining the Admin Public IP Address\n"));
}

// m0's address is already a host of p1 and m1 has none. m2 and m3 share one address, so exactly
// one host and one credential are added.
TEST_F(PublisherTest, MachinesWithoutAnAddressOrSharingOneAddOneHostPerNewAddress) {
  wls::Domain domain;
  domain.Machine = {
      {"m0", "soa11ghost.example.com"}, {"m1", ""}, {"m2", "10.0.0.2"}, {"m3", "10.0.0.2"}};
  std::string error = "not called";
  auto outcome = RunCapturing([&] { error = publisher.PushInfraProvider(domain); });
  EXPECT_EQ(error, "");
  auto puts = server.RequestsTo("PUT", std::string(kProvidersPath) + "/p1");
  ASSERT_EQ(puts.size(), 1u);
  vorqstudio::spec::InfrastructureProvider sent;
  ASSERT_TRUE(vorqstudio::spec::Read(puts[0].body, sent, error)) << error;
  const auto& hosts = *sent.Regions->front().Hosts;
  ASSERT_EQ(hosts.size(), 2u);
  EXPECT_EQ(hosts[1].HostName, "10.0.0.2");
  EXPECT_EQ(sent.Regions->front().SSHConnectionCredentials->size(), 1u);
}

}  // namespace
}  // namespace introspect
