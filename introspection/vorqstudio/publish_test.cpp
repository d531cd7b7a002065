/*
 * Tests the publishing calls in two ways. One is an in-process model server that records every
 * request it gets and answers with replies each test can set. The other is a recording transport
 * that keeps the outgoing requests without opening a connection. RunCapturing runs one call and
 * returns what it printed together with an exit status; -1 means the call returned instead of
 * ending the process. The fixtures write a small JSON document into a fresh temporary directory
 * before each test and delete the directory afterwards. The host-registration fixture also
 * preloads a provider list and a successful PUT reply, so each case overrides only the reply it
 * exercises.
 */
#include "introspection/vorqstudio/publish.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "core/files.h"
#include "core/testing.h"
#include "introspection/vorqstudio/testserver/model_server.h"
#include "introspection/vorqstudio/testserver/recording_transport.h"

namespace vorqstudio {
namespace {

using testing::HasSubstr;
using testing::Not;
using testserver::kAddressPath;
using testserver::kBlueprintsPath;
using testserver::kModelsPath;
using testserver::kProvidersPath;
using testserver::ModelServer;
using testserver::RunCapturing;

// The description holds a JSON unicode escape. The post tests compare the sent body byte for byte
// with this text, so the file must be sent exactly as read; a decode and re-encode that rewrote
// the escape would break them.
constexpr char kDocument[] = R"({"name":"soa","description":"\u003cd\u003e"})";

class PublishTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern string becomes the directory
    // name. That is why it needs a writable buffer, taken from data() of a std::string.
    std::string pattern = (std::filesystem::temp_directory_path() / "vorq-publish-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    directory = pattern;
    document = directory + "/introspect123";
    std::string error;
    // WriteFileAtomic reports failure through its return value and fills error, which the
    // assertion message then shows.
    ASSERT_TRUE(core::WriteFileAtomic(document, kDocument, error)) << error;
  }
  void TearDown() override { std::filesystem::remove_all(directory); }

  // Members are initialized in declaration order. The server must be declared before config and
  // at, because both read the port it listens on.
  ModelServer server;
  Config config{.VorqHost = "127.0.0.1", .VorqPort = server.PortText(), .VorqKey = "k3y"};
  // The host:port form, which is what the success and failure messages print.
  std::string at = "127.0.0.1:" + server.PortText();
  std::string directory;
  std::string document;
};

// The id bp-1 comes from the model server's default reply to a blueprint post. The test also
// checks that exactly one POST arrived, with the unchanged body, the key as a bearer token, and
// JSON as both content type and accept.
TEST_F(PublishTest, PostsTheBlueprintAndReturnsItsNewId) {
  std::string id;
  auto outcome = RunCapturing([&] { id = PushJsonBlueprint(config, document); });
  EXPECT_EQ(outcome.status, -1);
  EXPECT_EQ(id, "bp-1");
  EXPECT_EQ(outcome.output, "New blueprint pushed to Vorq Studio at " + at + "\n");
  auto posts = server.RequestsTo("POST", kBlueprintsPath);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].target, kBlueprintsPath);
  EXPECT_EQ(posts[0].body, kDocument);
  EXPECT_EQ(posts[0].authorization, "Bearer k3y");
  EXPECT_EQ(posts[0].contentType, "application/json");
  EXPECT_EQ(posts[0].accept, "application/json");
}

TEST_F(PublishTest, PostsTheModel) {
  auto outcome = RunCapturing([&] { PushJsonModel(config, document); });
  EXPECT_EQ(outcome.status, -1);
  EXPECT_EQ(outcome.output, "New model pushed to Vorq Studio at " + at + "\n");
  auto posts = server.RequestsTo("POST", kModelsPath);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body, kDocument);
  EXPECT_EQ(posts[0].authorization, "Bearer k3y");
}

// Each failure prints the method and URL, the HTTP status, the answer's body and a closing line,
// then exits with 255. Three causes are covered: an HTTP error status, an input file that cannot
// be read, and a refused connection.
TEST_F(PublishTest, AFailedPostEndsTheProcessWith255) {
  server.SetReply("POST", kBlueprintsPath, {500, R"({"error":"trouble"})"});
  server.SetReply("POST", kModelsPath, {404, "gone"});
  auto blueprint = RunCapturing([&] { PushJsonBlueprint(config, document); });
  EXPECT_EQ(blueprint.status, 255);
  EXPECT_EQ(blueprint.output, "POST http://" + at + kBlueprintsPath +
                                  ": the server answered with HTTP status 500\n"
                                  R"({"error":"trouble"})"
                                  "\nError occurred publishing to Vorq Studio\n");
  auto model = RunCapturing([&] { PushJsonModel(config, document); });
  EXPECT_EQ(model.status, 255);
  EXPECT_THAT(model.output, HasSubstr("HTTP status 404\ngone\nError occurred publishing"));
  EXPECT_THAT(model.output, Not(HasSubstr("New model pushed")));

  auto missingFile = RunCapturing([&] { PushJsonModel(config, directory + "/none"); });
  EXPECT_EQ(missingFile.status, 255);
  EXPECT_THAT(missingFile.output, HasSubstr("Error occurred publishing to Vorq Studio\n"));

  // UnusedPort gives a port that nothing listens on, so the connection fails. There is then no
  // answer body, and its empty line shows up as the double newline below.
  config.VorqPort = std::to_string(testserver::UnusedPort());
  auto refused = RunCapturing([&] { PushJsonBlueprint(config, document); });
  EXPECT_EQ(refused.status, 255);
  EXPECT_THAT(refused.output, HasSubstr("POST http://127.0.0.1:" + config.VorqPort));
  EXPECT_THAT(refused.output, HasSubstr("\n\nError occurred publishing to Vorq Studio\n"));
}

// None of these answers carries a non-empty string id under data. The cases are text that is not
// JSON, null, a missing id, an empty id, a numeric id, and data given as an array instead of an
// object.
TEST_F(PublishTest, ABlueprintAnswerWithoutAnIdIsAParseFailure) {
  const std::string answers[] = {
      "not json",      "null", R"({"data":{}})", R"({"data":{"id":""}})", R"({"data":{"id":7}})",
      R"({"data":[]})"};
  for (const std::string& answer : answers) {
    server.SetReply("POST", kBlueprintsPath, {201, answer});
    auto outcome = RunCapturing([&] { PushJsonBlueprint(config, document); });
    EXPECT_EQ(outcome.status, 255) << answer;
    EXPECT_THAT(outcome.output,
                testing::StartsWith("This was a problem parsing the platform blueprint result\n"));
    // Exactly two lines: the parse message and one line after it.
    EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 2) << outcome.output;
  }
}

// The recording transport dials nothing, so the URLs can name any host. Port 443 gives https with
// no port in the URL, while 8443 gives plain http with the port kept, and the CA file is passed
// through. The printed message still shows host:443.
TEST(PublishAddress, Port443IsHttpsWithoutThePortAnyOtherPortPlainHttpWithIt) {
  testserver::RecordingTransport transport(R"({"data":{"id":"bp-9"}})");
  std::string path = (std::filesystem::temp_directory_path() / "vorq-publish-address").string();
  std::string error;
  ASSERT_TRUE(core::WriteFileAtomic(path, "{}", error));
  testing::internal::CaptureStdout();
  EXPECT_EQ(
      PushJsonBlueprint({.VorqHost = "studio.example", .VorqPort = "443", .VorqKey = ""}, path),
      "bp-9");
  PushJsonModel({.VorqHost = "studio.example", .VorqPort = "8443", .CaFile = "/ca.pem"}, path);
  std::string output = testing::internal::GetCapturedStdout();
  std::filesystem::remove(path);

  ASSERT_EQ(transport.sent.size(), 2u);
  EXPECT_EQ(transport.sent[0].url, "https://studio.example/api/v1/platform/blueprints");
  // The third header is Authorization. With an empty key its value is "Bearer " with a trailing
  // space.
  EXPECT_EQ(transport.sent[0].headers[2],
            (std::pair<std::string, std::string>{"Authorization", "Bearer "}));
  EXPECT_EQ(transport.sent[1].url, "http://studio.example:8443/api/v1/platform/models");
  EXPECT_EQ(transport.sent[1].caFile, "/ca.pem");
  EXPECT_THAT(output, HasSubstr("New blueprint pushed to Vorq Studio at studio.example:443\n"));
}

// A provider with one region that knows host a1; the fields this program does not model must
// survive the update.
constexpr char kProviders[] =
    R"({"data":[{"id":"p0","name":"cloud","type":"OCI"},{"id":"p1","name":"own",)"
    R"("type":"PRE_EXISTING","owner":{"team":"ops"},"regions":[{"id":"r1","name":"east",)"
    R"("zone":7,"hosts":[{"id":"a1","hostName":"a1","sshPort":22,"os":"linux"}],)"
    R"("sshConnectionCredentials":[{"id":"a1-oracle","userName":"oracle","vault":"v"}]}]}]})";

class HostRegistrationTest : public PublishTest {
 protected:
  void SetUp() override {
    PublishTest::SetUp();
    // Every case starts from kProviders on the list request and an empty object as the reply to
    // the update of p1.
    server.SetReply("GET", kProvidersPath, {200, kProviders});
    server.SetReply("PUT", std::string(kProvidersPath) + "/p1", {200, "{}"});
  }

  // error starts as "not called", so a call that returned an empty error can be told apart from
  // one that never ran.
  testserver::Outcome push(const std::vector<std::string>& addresses) {
    return RunCapturing(
        [&] { error = PushInfraProvider(config, registration, infraId, addresses); });
  }

  std::vector<testserver::RecordedRequest> puts() const {
    return server.RequestsTo("PUT", std::string(kProvidersPath) + "/p1");
  }

  HostRegistration registration{
      .EnvId = "env-1", .ComputeLogicalDefinitionId = "cld-1", .CredentialPassword = "s3cret-Pw"};
  std::string infraId;
  std::string error = "not called";
};

// From a1, a2, "", a3, a2, only a2 and then a3 are added: a1 is already known, the empty address
// is dropped and the second a2 is a duplicate. An empty infraId resolves to p1, because p0 is not
// of type PRE_EXISTING.
TEST_F(HostRegistrationTest, AddsOnlyNewAddressesInOnePutKeepingWhatTheServerSent) {
  auto outcome = push({"a1", "a2", "", "a3", "a2"});
  EXPECT_EQ(outcome.status, -1);
  EXPECT_EQ(error, "");
  EXPECT_EQ(infraId, "p1");
  ASSERT_EQ(puts().size(), 1u);
  EXPECT_EQ(puts()[0].contentType, "application/json");

  // The expected body starts from the provider exactly as the server sent it. Fields the records
  // do not model, such as owner, zone, os and vault, must therefore still be present after the
  // update.
  core::json::Value expected = core::json::Parse(kProviders)["data"][1];
  core::json::Value& region = expected["regions"][0];
  // Each new host takes the address as both id and hostName. It gets the credential id
  // address-oracle, port 22 and the registration's environment, and a matching credential carries
  // the registration's password and an empty key-pair id.
  for (const std::string address : {"a2", "a3"}) {
    region["hosts"].push_back(core::json::Parse(
        R"({"computeLogicalDefinition":{"id":"cld-1"},"agentCredential":{"id":")" + address +
        R"(-oracle"},"configureAgentCredential":false,"sshPort":22,"id":")" + address +
        R"(","hostName":")" + address + R"(","environments":[{"id":"env-1"}]})"));
    region["sshConnectionCredentials"].push_back(core::json::Parse(
        R"({"userName":"oracle","type":"VORQ_USER","password":"s3cret-Pw","id":")" + address +
        R"(-oracle","keyPair":{"id":""}})"));
  }
  // Both sides go through Dump, so the key order of the expected value follows the writer's
  // ordering and not the order of insertion.
  EXPECT_EQ(puts()[0].body, core::json::Dump(expected));
  EXPECT_THAT(outcome.output, HasSubstr("Updated infrastructure provider [own] in Vorq Studio"));
  // The password is sent in the body but must never appear in the printed output.
  EXPECT_THAT(outcome.output, Not(HasSubstr("s3cret-Pw")));
}

// A given infraId still costs one list request, but with nothing new to register no PUT is sent.
TEST_F(HostRegistrationTest, SendsNothingWhenNoAddressIsNew) {
  infraId = "p1";
  push({"a1", "", "a1"});
  EXPECT_EQ(error, "");
  EXPECT_TRUE(puts().empty());
  EXPECT_EQ(server.RequestsTo("GET", kProvidersPath).size(), 1u);
}

// Each unusable provider list makes the call return an error text instead of ending the process
// (status -1). The cases are: no pre-existing provider, an id of the wrong type, an unknown id, a
// truncated answer, a provider with no region, and an HTTP error.
TEST_F(HostRegistrationTest, ReportsProvidersThatCannotBeUsed) {
  struct Case {
    std::string infraId;
    int listStatus;
    std::string listBody;
    std::string error;  // a part of the returned error
  };
  const Case cases[] = {
      {"",
       200, R"({"data":[{"id":"p0","type":"OCI"}]})",
       "Could not find any pre existing infrastructure provider"},
      {"p0",
       200, kProviders,
       "Cannot use Infrastructure Provider p0 as it is not of type 'PRE_EXISTING'"},
      {"p9",
       200, kProviders,
       "Could not find a suitable infrastructure provider. You provided id of 'p9'"},
      {"", 200, "{\"data\":", "parse error"},
      {"",
       200, R"({"data":[{"id":"p1","name":"bare","type":"PRE_EXISTING"}]})",
       "Infrastructure provider [bare] has no region to register hosts in"},
      {"", 502, "bad gateway", "the server answered with HTTP status 502"},
  };
  for (const Case& c : cases) {
    server.SetReply("GET", kProvidersPath, {c.listStatus, c.listBody});
    infraId = c.infraId;
    auto outcome = push({"a2"});
    EXPECT_EQ(outcome.status, -1);
    EXPECT_THAT(error, HasSubstr(c.error));
  }
  // None of the cases got as far as the update.
  EXPECT_TRUE(puts().empty());

  // When the server cannot be reached, the error text names the GET URL.
  config.VorqPort = std::to_string(testserver::UnusedPort());
  push({"a2"});
  EXPECT_THAT(error, HasSubstr("GET http://127.0.0.1:" + config.VorqPort));
}

// A failed update ends the process with status 1, whereas failed blueprint and model posts end it
// with 255.
TEST_F(HostRegistrationTest, AFailedPutEndsTheProcessWithStatus1) {
  server.SetReply("PUT", std::string(kProvidersPath) + "/p1", {409, "conflict"});
  auto outcome = push({"a2"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_THAT(outcome.output, HasSubstr("HTTP status 409\nconflict\nError occurred publishing"));
  EXPECT_THAT(outcome.output, Not(HasSubstr("s3cret-Pw")));
}

// Three levels lead to the members of a provider in the server's answer.
TEST(HostRegistrationOfADeepProvider, SendsBackWhatTheServerSentWithoutRecursion) {
  // The owner subtree is sized so that, together with the three enclosing levels, the answer
  // reaches core::json::kMaxDepth.
  const std::string received = R"({"id":"p1","name":"own","type":"PRE_EXISTING","owner":)" +
                               core::testing::NestedObjects(core::json::kMaxDepth - 3) +
                               R"(,"regions":[{"name":"east"}]})";
  testserver::RecordingTransport transport(R"({"data":[)" + received + "]}");
  std::string infraId, error = "not called";
  testing::internal::CaptureStdout();
  // The call runs on a small stack, so any step that recursed once per nesting level while copying
  // or writing the received tree would overflow here.
  core::testing::RunOnSmallStack([&] {
    error = PushInfraProvider({.VorqHost = "studio.example", .VorqPort = "8080"},
                              {.EnvId = "env-1", .ComputeLogicalDefinitionId = "cld-1"}, infraId,
                              {"a2"});
  });
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(error, "");
  ASSERT_EQ(transport.sent.size(), 2u);
  // The expected body is the received text with its final three characters cut off (the region's
  // closing brace, the array's bracket and the provider's brace). The new hosts and
  // sshConnectionCredentials lists are added to the first region, and the credential carries the
  // default password because this registration leaves it unset.
  EXPECT_EQ(transport.sent[1].body,
            received.substr(0, received.size() - 3) +
                R"(,"hosts":[{"computeLogicalDefinition":{"id":"cld-1"},)"
                R"("agentCredential":{"id":"a2-oracle"},"configureAgentCredential":false,)"
                R"("sshPort":22,"id":"a2","hostName":"a2","environments":[{"id":"env-1"}]}],)"
                R"("sshConnectionCredentials":[{"userName":"oracle","type":"VORQ_USER",)"
                R"("password":"Lantern4","id":"a2-oracle","keyPair":{"id":""}}]}]})");
}

TEST(HostRegistrationDefaults, UseTheBuiltInPasswordAndTheAddressServiceUrl) {
  HostRegistration registration;
  EXPECT_EQ(registration.CredentialPassword, "Lantern4");
  EXPECT_EQ(std::string(kDefaultAddressServiceUrl).substr(0, 7), "http://");
}

// The answer is accepted only when it is a bare IPv4 or IPv6 address after surrounding blanks and
// line ends are trimmed. Trailing text, markup, an empty body, an octet above 255, or any status
// other than 200 ends the process with 255.
TEST(AdminIpAddress, AcceptsOnlyAnIpv4OrIpv6AddressAsTheAnswer) {
  ModelServer server;
  std::string url = "http://127.0.0.1:" + server.PortText() + kAddressPath;
  struct Case {
    int status;
    std::string body;
    std::string address;  // empty: the lookup must fail
  };
  const Case cases[] = {
      {200, "203.0.113.7\n", "203.0.113.7"},
      {200, "  2001:db8::1\r\n", "2001:db8::1"},
      {200, "203.0.113.7; rm -rf /", ""},
      {200, "<html>captive portal</html>", ""},
      {200, "", ""},
      {200, "999.1.1.1", ""},
      {503, "203.0.113.7", ""},
  };
  for (const Case& c : cases) {
    server.SetReply("GET", kAddressPath, {c.status, c.body});
    std::string address;
    auto outcome = RunCapturing([&] { address = getAdminIpAddress(url); });
    if (c.address.empty()) {
      EXPECT_EQ(outcome.status, 255) << c.body;
      EXPECT_THAT(outcome.output,
                  testing::EndsWith("\nError determining the Admin Public IP Address\n"));
    } else {
      EXPECT_EQ(outcome.status, -1);
      EXPECT_EQ(address, c.address);
      EXPECT_EQ(outcome.output, "");
    }
  }
  // The address lookup sends no Authorization header.
  EXPECT_EQ(server.Requests().back().authorization, "");

  // A refused connection also ends the process with 255.
  auto refused = RunCapturing([&] {
    getAdminIpAddress("http://127.0.0.1:" + std::to_string(testserver::UnusedPort()) + "/ip");
  });
  EXPECT_EQ(refused.status, 255);
}

}  // namespace
}  // namespace vorqstudio
