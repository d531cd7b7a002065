#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

// A stand-in for the model server and the address service in tests: listens on 127.0.0.1 on a
// port of the system's choosing, records every request and answers from a table of replies.
namespace testserver {

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query, as sent
  std::string authorization;
  std::string contentType;
  std::string accept;
  std::string body;
};

struct Reply {
  int status = 200;
  std::string body;
};

inline constexpr char kBlueprintsPath[] = "/api/v1/platform/blueprints";
inline constexpr char kModelsPath[] = "/api/v1/platform/models";
inline constexpr char kProvidersPath[] = "/api/v1/metadata/infrastructure-providers";
inline constexpr char kAddressPath[] = "/ip";

class ModelServer {
 public:
  enum class Mode { kHttp, kHttps };

  // Starts serving at once. Answers by default: the blueprint post {"data":{"id":"bp-1"}}, the
  // model post {"data":{"id":"model-1"}}, an empty provider list, "203.0.113.7\n" for the
  // address; 404 for anything else. In https mode the server presents a self-signed
  // certificate for 127.0.0.1 made for this run (CaFile names it).
  explicit ModelServer(Mode mode = Mode::kHttp);
  ~ModelServer();
  ModelServer(const ModelServer&) = delete;
  ModelServer& operator=(const ModelServer&) = delete;

  int Port() const { return port_; }
  std::string PortText() const { return std::to_string(port_); }
  const std::string& CaFile() const { return caFile_; }

  // The reply to `method` on `path` (as sent, percent-encoded, without its query).
  void SetReply(const std::string& method, const std::string& path, Reply reply);

  std::vector<RecordedRequest> Requests() const;
  // The recorded requests with this method and path (query left out of the comparison).
  std::vector<RecordedRequest> RequestsTo(const std::string& method, const std::string& path) const;

 private:
  void makeCertificate();

  std::string directory_;
  std::string caFile_;
  std::string keyFile_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::vector<RecordedRequest> requests_;
};

// A port on 127.0.0.1 on which nothing listens (it was free a moment ago).
int UnusedPort();

// What a call printed on standard output, and the status it ended the process with (-1 when it
// returned).
struct Outcome {
  int status = -1;
  std::string output;
};
Outcome RunCapturing(const std::function<void()>& call);

}  // namespace testserver
