/*
 * Tests the client against a local ModelServer that records what it receives, checking URLs,
 * headers, printed announcements, lookup rules and exit statuses. RunCapturing runs a call and
 * returns its output and status; the successful update expects status -1, the failed ones 1. The
 * last two tests change how requests travel: one records them in a RecordingTransport with no
 * server, the other uses CurlTransport against a self-signed https server.
 */
#include "introspection/vorqstudio/client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "introspection/vorqstudio/testserver/model_server.h"
#include "introspection/vorqstudio/testserver/recording_transport.h"

namespace vorqstudio {
namespace {

using testing::HasSubstr;
using testserver::kProvidersPath;
using testserver::ModelServer;
using testserver::RunCapturing;

// p0 is OCI, p1 "own" is PRE_EXISTING with a region, p1 "shadow" repeats the id as OCI, and p2
// "spare" is PRE_EXISTING, so "any" gives own, p1 gives the first twin, and p0 gives the type
// error.
constexpr char kProviders[] =
    R"({"data":[{"id":"p0","name":"cloud","type":"OCI"},)"
    R"({"id":"p1","name":"own","type":"PRE_EXISTING","regions":[{"name":"r"}]},)"
    R"({"id":"p1","name":"shadow","type":"OCI"},{"id":"p2","name":"spare","type":"PRE_EXISTING"}]})";

Config configFor(const ModelServer& server) {
  // No CaFile, and the server's own port is never "443", so these requests use plain http.
  return {.VorqHost = "127.0.0.1", .VorqPort = server.PortText(), .VorqKey = "k3y"};
}

class ClientTest : public testing::Test {
 protected:
  ModelServer server;
  Config config = configFor(server);
  // Built from the same port as the config, so it is the prefix every announced URL must start
  // with.
  std::string base = "http://127.0.0.1:" + server.PortText() + "/";
};

TEST_F(ClientTest, ListsProvidersWithTheBearerKeyAndAnnouncesTheRequest) {
  server.SetReply("GET", kProvidersPath, {200, kProviders});
  ProviderList list;
  auto outcome = RunCapturing([&] { list = GetInfraProviders(config); });
  EXPECT_EQ(outcome.output, "Running GET on " + base +
                                "api/v1/metadata/infrastructure-providers?dataFilters=detail\n");
  EXPECT_EQ(list.error, "");
  ASSERT_TRUE(list.payload.Data);
  EXPECT_EQ(list.payload.Data->size(), 4u);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, std::string(kProvidersPath) + "?dataFilters=detail");
  EXPECT_EQ(requests[0].authorization, "Bearer k3y");
  // A GET carries no body, so no Content-Type header is expected.
  EXPECT_EQ(requests[0].contentType, "");
}

TEST_F(ClientTest, FindsThePreExistingProviderAnyOrById) {
  server.SetReply("GET", kProvidersPath, {200, kProviders});
  // Each lookup prints a "Running GET" line; it is captured here only to keep it out of the test
  // log.
  testing::internal::CaptureStdout();
  ProviderLookup any = GetInfraProviderAny(config);
  ProviderLookup byId = GetInfraProvider(config, "p2");
  ProviderLookup wrongType = GetInfraProvider(config, "p0");
  ProviderLookup firstOfTwins = GetInfraProvider(config, "p1");
  ProviderLookup unknown = GetInfraProvider(config, "p9");
  testing::internal::GetCapturedStdout();

  ASSERT_TRUE(any.provider);
  EXPECT_EQ(any.provider->Name, "own");
  ASSERT_TRUE(byId.provider);
  EXPECT_EQ(byId.provider->Name, "spare");
  EXPECT_FALSE(wrongType.provider);
  EXPECT_EQ(wrongType.error,
            "Cannot use Infrastructure Provider p0 as it is not of type 'PRE_EXISTING'");
  ASSERT_TRUE(firstOfTwins.provider);
  EXPECT_EQ(firstOfTwins.provider->Name, "own");
  EXPECT_FALSE(unknown.provider);
  // An id that is not listed gives neither a provider nor an error.
  EXPECT_EQ(unknown.error, "");
}

TEST_F(ClientTest, LookupsPassOnEmptyListsUnparsableAnswersAndHttpErrors) {
  struct Case {
    int status;
    std::string body;
    // Both lookups return the list's error unchanged, so one expected fragment serves both.
    std::string error;     // a part of the error that both lookups give, empty for "no error"
    std::string anyError;  // what GetInfraProviderAny gives when the list holds no provider
  };
  const std::string none = "Could not find any pre existing infrastructure provider";
  // "null" and an empty list parse without error and differ only in the "any" message; HTML fails
  // parsing; a string where regions needs an array fails decoding; 403 comes through as an HTTP
  // error.
  const Case cases[] = {
      {200, R"({"data":[]})", "", none},
      {200, "null", "", none},
      {200, "<html>proxy error</html>", "parse error", ""},
      {200, R"({"data":[{"id":"p1","type":"PRE_EXISTING","regions":"r"}]})",
       "json: cannot decode string into field regions of type array", ""},
      {403, R"({"data":[]})", "HTTP status 403", ""},
  };
  for (const Case& c : cases) {
    server.SetReply("GET", kProvidersPath, {c.status, c.body});
    testing::internal::CaptureStdout();
    ProviderLookup any = GetInfraProviderAny(config);
    ProviderLookup byId = GetInfraProvider(config, "p1");
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(any.provider) << c.body;
    EXPECT_FALSE(byId.provider) << c.body;
    if (c.error.empty()) {
      EXPECT_EQ(any.error, c.anyError);
      EXPECT_EQ(byId.error, "");
    } else {
      EXPECT_THAT(any.error, HasSubstr(c.error));
      EXPECT_EQ(byId.error, any.error);
    }
  }
}

TEST_F(ClientTest, UpdateSendsTheProviderBackAndAnnouncesIt) {
  // The reply is registered only at the escaped path, so the PUT finds it only if "p/1" is sent as
  // "p%2F1".
  server.SetReply("PUT", std::string(kProvidersPath) + "/p%2F1", {200, "{}"});
  spec::InfrastructureProvider provider{.ID = "p/1", .Name = "own"};
  auto outcome = RunCapturing([&] { UpdateInfrastructureProvider(config, provider); });
  EXPECT_EQ(outcome.status, -1);
  EXPECT_EQ(outcome.output,
            "Running PUT on " + base +
                "api/v1/metadata/infrastructure-providers/p%2F1\n"
                "Updated infrastructure provider [own] in Vorq Studio at 127.0.0.1:" +
                server.PortText() + "\n");
  auto puts = server.RequestsTo("PUT", std::string(kProvidersPath) + "/p%2F1");
  ASSERT_EQ(puts.size(), 1u);
  // For this provider the body that update sends is expected to match spec::Write's output.
  EXPECT_EQ(puts[0].body, spec::Write(provider));
  EXPECT_EQ(puts[0].contentType, "application/json");
  EXPECT_EQ(puts[0].authorization, "Bearer k3y");
}

TEST_F(ClientTest, AFailedUpdateEndsTheProcessWithStatus1) {
  server.SetReply("PUT", std::string(kProvidersPath) + "/p1", {500, "server trouble"});
  spec::InfrastructureProvider provider{.ID = "p1", .Name = "own"};
  auto outcome = RunCapturing([&] { UpdateInfrastructureProvider(config, provider); });
  EXPECT_EQ(outcome.status, 1);
  EXPECT_THAT(outcome.output,
              HasSubstr(": the server answered with HTTP status 500\n"
                        "server trouble\nError occurred publishing to Vorq Studio\n"));
  EXPECT_THAT(outcome.output, testing::Not(HasSubstr("Updated infrastructure provider")));

  // Nothing listens on this port, so the connection fails with an empty body, which gives the
  // blank line checked below.
  config.VorqPort = std::to_string(testserver::UnusedPort());
  outcome = RunCapturing([&] { UpdateInfrastructureProvider(config, provider); });
  EXPECT_EQ(outcome.status, 1);
  EXPECT_THAT(outcome.output, HasSubstr("\n\nError occurred publishing to Vorq Studio\n"));
}

TEST(ClientAddress, Port443IsVerifiedHttpsWithThePortWrittenAnyOtherPortPlainHttp) {
  testserver::RecordingTransport transport(R"({"data":[]})");
  testing::internal::CaptureStdout();
  GetInfraProviders({.VorqHost = "studio.example", .VorqPort = "443", .CaFile = "/ca.pem"});
  // Empty port and empty key still produce a request: the URL keeps the bare colon and the header
  // is just "Bearer ".
  GetInfraProviders({.VorqHost = "studio.example", .VorqPort = ""});
  testing::internal::GetCapturedStdout();
  // Both requests are captured in transport.sent, so no server is needed for this test.
  ASSERT_EQ(transport.sent.size(), 2u);
  EXPECT_EQ(
      transport.sent[0].url,
      "https://studio.example:443/api/v1/metadata/infrastructure-providers?dataFilters=detail");
  EXPECT_EQ(transport.sent[0].caFile, "/ca.pem");
  EXPECT_FALSE(transport.sent[0].proxyFromEnvironment);
  EXPECT_EQ(transport.sent[1].url,
            "http://studio.example:/api/v1/metadata/infrastructure-providers?dataFilters=detail");
  EXPECT_TRUE(transport.sent[1].proxyFromEnvironment);
  EXPECT_EQ(transport.sent[1].headers,
            (std::vector<std::pair<std::string, std::string>>{{"Authorization", "Bearer "}}));
}

TEST(ClientHttps, TalksToASelfSignedServerWhoseCertificateIsTrustedByTheCaFile) {
  ModelServer server(ModelServer::Mode::kHttps);
  server.SetReply("GET", kProvidersPath, {200, kProviders});
  CurlTransport transport({"127.0.0.1:443:127.0.0.1:" + server.PortText()});
  UseTransport(&transport);
  Config config{.VorqHost = "127.0.0.1", .VorqPort = "443", .VorqKey = "k"};
  testing::internal::CaptureStdout();
  // Without the CA file the self-signed certificate is rejected, so the error mentions the
  // certificate.
  ProviderLookup untrusted = GetInfraProviderAny(config);
  config.CaFile = server.CaFile();
  ProviderLookup trusted = GetInfraProviderAny(config);
  std::string output = testing::internal::GetCapturedStdout();
  // Cleared before the expectations so that later tests do not keep using this local transport.
  UseTransport(nullptr);

  EXPECT_THAT(untrusted.error, HasSubstr("certificate"));
  ASSERT_TRUE(trusted.provider) << trusted.error;
  EXPECT_EQ(trusted.provider->ID, "p1");
  EXPECT_THAT(output, HasSubstr("Running GET on https://127.0.0.1:443/api/v1/metadata/"));
  // Only the trusted attempt reached the server; the untrusted one failed before any request was
  // made.
  EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
}  // namespace vorqstudio
