/*
 * Tests Exchange and CurlTransport against a local ModelServer. A 2xx answer returns its body;
 * other statuses and refused connections become errors naming the method and URL. Over https,
 * verification fails until the server's own CA file is named and the URL's host matches the
 * certificate. EscapePathSegment is checked as well.
 */
#include "introspection/vorqstudio/transport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "introspection/vorqstudio/testserver/model_server.h"

namespace vorqstudio {
namespace {

using testing::HasSubstr;
using testserver::ModelServer;

TEST(Exchange, ReturnsTheBodyOfA2xxAnswerAndJudgesOtherStatusesFailures) {
  ModelServer server;
  server.SetReply("POST", "/echo", {201, "made"});
  server.SetReply("GET", "/broken", {500, "boom"});
  std::string base = "http://127.0.0.1:" + server.PortText();

  // The 5000-byte body checks that a body of that size reaches the server whole.
  Reply made = Exchange({.method = "POST",
                         .url = base + "/echo",
                         .headers = {{"X-A", "1"}},
                         .body = std::string(5000, 'x')});
  EXPECT_EQ(made.error, "");
  EXPECT_EQ(made.body, "made");
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].body, std::string(5000, 'x'));

  Reply broken = Exchange({.method = "GET", .url = base + "/broken"});
  EXPECT_EQ(broken.error, "GET " + base + "/broken: the server answered with HTTP status 500");
  EXPECT_EQ(broken.body, "boom");

  // No reply is set for /nowhere, so the server's default 404 applies.
  EXPECT_THAT(Exchange({.method = "GET", .url = base + "/nowhere"}).error, HasSubstr("404"));
}

TEST(Exchange, ReportsARefusedConnection) {
  // "onnect" matches curl's message however its first letter is cased.
  std::string url = "http://127.0.0.1:" + std::to_string(testserver::UnusedPort()) + "/x";
  Reply reply = Exchange({.method = "GET", .url = url});
  EXPECT_THAT(reply.error, HasSubstr("GET " + url + ": "));
  EXPECT_THAT(reply.error, HasSubstr("onnect"));
}

TEST(CurlTransport, VerifiesCertificatesAndTrustsOnlyTheNamedCaFile) {
  ModelServer server(ModelServer::Mode::kHttps);
  server.SetReply("GET", "/secure", {200, "ok"});
  CurlTransport transport({"127.0.0.1:443:127.0.0.1:" + server.PortText()});
  HttpResponse response;
  std::string error;

  HttpRequest request{.method = "GET", .url = "https://127.0.0.1:443/secure"};
  // Without a CA file the self-signed certificate is not trusted, so no request ever reaches the
  // handler.
  EXPECT_FALSE(transport.Send(request, response, error));
  EXPECT_THAT(error, HasSubstr("certificate"));
  EXPECT_TRUE(server.Requests().empty());

  request.caFile = server.CaFile();
  ASSERT_TRUE(transport.Send(request, response, error)) << error;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "ok");

  // The certificate names 127.0.0.1; another name for the same server does not verify.
  CurlTransport misnamed({"localhost:443:127.0.0.1:" + server.PortText()});
  request.url = "https://localhost:443/secure";
  EXPECT_FALSE(misnamed.Send(request, response, error));
}

TEST(EscapePathSegment, KeepsUnreservedCharactersAndEncodesTheRest) {
  EXPECT_EQ(EscapePathSegment("ip-1_a.b~C9"), "ip-1_a.b~C9");
  // "/" gives %2F, "?" gives %3F, the space gives %20 and "%" gives %25; the bytes \xC3 and \xA9
  // become %C3 and %A9.
  EXPECT_EQ(EscapePathSegment("a/b?c d%\xC3\xA9"), "a%2Fb%3Fc%20d%25%C3%A9");
}

}  // namespace
}  // namespace vorqstudio
