#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// HTTP exchanges with the model server and the address service, behind one small interface so
// that the logic above it can be tested without a network.
namespace vorqstudio {

struct HttpRequest {
  std::string method;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // A PEM file of certificates to trust instead of the system's; empty for the system's.
  std::string caFile;
  // Whether a proxy named by the environment may be used, as an HTTP client does by default.
  bool proxyFromEnvironment = true;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Sends the request and reads the whole answer. Returns false with `error` set when no answer
  // came (no connection, a certificate that fails verification, a broken exchange). Any HTTP
  // status counts as an answer here; the caller judges it.
  virtual bool Send(const HttpRequest& request, HttpResponse& response, std::string& error) = 0;
};

// The real transport: libcurl in this process, so that the API key never shows on a command
// line, and certificates always verified. `connectTo` entries ("HOST:PORT:CONNECT-HOST:
// CONNECT-PORT") send a request for one address to another while keeping the URL, and with it
// the name the certificate is checked against.
class CurlTransport : public Transport {
 public:
  explicit CurlTransport(std::vector<std::string> connectTo = {});
  bool Send(const HttpRequest& request, HttpResponse& response, std::string& error) override;

 private:
  std::vector<std::string> connectTo_;
};

// What one exchange gave: the answer's body, and an error when no answer came or its status lies
// outside 2xx (the body is kept then, for the report).
struct Reply {
  std::string body;
  std::string error;
};

// Sends the request through the transport in use and judges the answer.
Reply Exchange(const HttpRequest& request);

// `text` with every byte outside the unreserved characters of a URL percent-encoded, so that an
// id from the server stays one segment of a path.
std::string EscapePathSegment(std::string_view text);

// The transport in use: the curl transport unless a test installed another.
Transport& ActiveTransport();
// Installs `transport` (nullptr restores the curl transport). The caller keeps it alive.
void UseTransport(Transport* transport);

}  // namespace vorqstudio
