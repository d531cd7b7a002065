#pragma once

#include <vector>

#include "introspection/vorqstudio/transport.h"

namespace testserver {

// A transport without a network: records what would be sent and answers 200 with `answer`.
// Installed for the lifetime of the object.
class RecordingTransport : public vorqstudio::Transport {
 public:
  explicit RecordingTransport(std::string answer = "{}") : answer_(std::move(answer)) {
    vorqstudio::UseTransport(this);
  }
  ~RecordingTransport() override { vorqstudio::UseTransport(nullptr); }

  bool Send(const vorqstudio::HttpRequest& request, vorqstudio::HttpResponse& response,
            std::string&) override {
    sent.push_back(request);
    response = {200, answer_};
    return true;
  }

  std::vector<vorqstudio::HttpRequest> sent;

 private:
  std::string answer_;
};

}  // namespace testserver
