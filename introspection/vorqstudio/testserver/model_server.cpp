#include "introspection/vorqstudio/testserver/model_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "core/exit.h"
#include "core/process.h"

namespace testserver {

namespace {

// A table key looks like "POST /api/v1/platform/blueprints".
std::string key(const std::string& method, const std::string& path) { return method + " " + path; }

// Requests of the tests go to 127.0.0.1 only; a proxy named by the environment must not carry
// them elsewhere. Set before main, so before any test sends anything.
const bool kLoopbackUnproxied = [] {
  // The final 1 overwrites any value already set. Both spellings are set so that a client reading
  // either one excludes the loopback.
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  return true;
}();

// The path as sent, still percent-encoded, without the query.
std::string pathOf(const std::string& target) { return target.substr(0, target.find('?')); }

// An empty TMPDIR counts as unset. mkdtemp replaces the XXXXXX in `pattern` in place, and the
// directory it creates is removed by the destructor.
std::string makeTempDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vorq-model-server-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp " + pattern + " failed");
  return pattern;
}

}  // namespace

ModelServer::ModelServer(Mode mode) {
  replies_[key("POST", kBlueprintsPath)] = {201, R"({"data":{"id":"bp-1"}})"};
  replies_[key("POST", kModelsPath)] = {201, R"({"data":{"id":"model-1"}})"};
  replies_[key("GET", kProvidersPath)] = {200, R"({"data":[],"meta":{"status":"OK"}})"};
  replies_[key("GET", kAddressPath)] = {200, "203.0.113.7\n"};

  // The certificate and key files must exist before SSLServer is built from them.
  if (mode == Mode::kHttps) {
    makeCertificate();
    server_ = std::make_unique<httplib::SSLServer>(caFile_.c_str(), keyFile_.c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  if (!server_->is_valid()) throw std::runtime_error("the test server could not be set up");
  // Every method and path goes to one handler (routes are regular expressions); a route, unlike
  // a pre-routing handler, sees the request body.
  auto answer = [this](const httplib::Request& request, httplib::Response& response) {
    // The handler runs on the server thread, so it takes the same lock as SetReply and Requests.
    std::lock_guard lock(mutex_);
    requests_.push_back({request.method, request.target, request.get_header_value("Authorization"),
                         request.get_header_value("Content-Type"),
                         request.get_header_value("Accept"), request.body});
    // The lookup ignores the query. An unknown key yields 404 with a JSON body, and every reply,
    // including the plain address text, is labelled application/json.
    auto reply = replies_.find(key(request.method, pathOf(request.target)));
    Reply found = reply == replies_.end() ? Reply{404, R"({"error":"not found"})"} : reply->second;
    response.status = found.status;
    response.set_content(found.body, "application/json");
  };
  server_->Get(".*", answer).Post(".*", answer).Put(".*", answer).Delete(".*", answer);
  // bind_to_any_port returns the chosen port; a value of 0 or less means binding failed.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test server could not bind to 127.0.0.1");
  // listen_after_bind blocks on its own thread. The polling loop that follows returns only once
  // the server is running, so tests can send at once.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ModelServer::~ModelServer() {
  // stop must come before join, because listen_after_bind returns only after stop. directory_ is
  // set only in https mode.
  server_->stop();
  thread_.join();
  if (!directory_.empty()) std::filesystem::remove_all(directory_);
}

void ModelServer::makeCertificate() {
  directory_ = makeTempDirectory();
  caFile_ = directory_ + "/certificate.pem";
  keyFile_ = directory_ + "/key.pem";
  // This makes an unencrypted P-256 key (-nodes) and a self-signed certificate valid for two days.
  // The IP subjectAltName lets a client verify the host 127.0.0.1.
  core::process::Result made = core::process::RunCaptured(
      {.exe = "openssl",
       .args = {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                "-nodes", "-keyout", keyFile_, "-out", caFile_, "-days", "2", "-subj",
                "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}});
  if (!made.ok) throw std::runtime_error("openssl req failed: " + made.error + "\n" + made.err);
}

void ModelServer::SetReply(const std::string& method, const std::string& path, Reply reply) {
  std::lock_guard lock(mutex_);
  // A later call for the same method and path replaces the earlier reply.
  replies_[key(method, path)] = std::move(reply);
}

std::vector<RecordedRequest> ModelServer::Requests() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so callers can read it without holding the lock.
  return requests_;
}

std::vector<RecordedRequest> ModelServer::RequestsTo(const std::string& method,
                                                     const std::string& path) const {
  std::vector<RecordedRequest> matching;
  // The loop iterates over a temporary copy, so moving entries out of it leaves the recorded list
  // untouched.
  for (RecordedRequest& request : Requests()) {
    if (request.method == method && pathOf(request.target) == path)
      matching.push_back(std::move(request));
  }
  return matching;
}

int UnusedPort() {
  // Binding to port 0 lets the system pick a free port; getsockname reads that port back before
  // the socket is closed.
  int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no free port on 127.0.0.1");
  }
  ::close(socket);
  return ntohs(address.sin_port);
}

// Only core::Exit is caught, and its status is kept; when `call` returns normally the status stays
// -1.
Outcome RunCapturing(const std::function<void()>& call) {
  Outcome outcome;
  testing::internal::CaptureStdout();
  try {
    call();
  } catch (const core::Exit& exit) {
    outcome.status = exit.status;
  }
  outcome.output = testing::internal::GetCapturedStdout();
  return outcome;
}

}  // namespace testserver
