#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

// For tests that expect a named pipe to be refused rather than read.
namespace core::testing {

// Lets a reader that waits on the named pipe at `path` go on: from `patience` on, until the object
// ends, the pipe is opened for writing and closed again whenever it has a reader, who then reads it
// empty. A program that should refuse the pipe but waits on it instead fails its test, late,
// rather than hanging it.
class FifoUnblocker {
 public:
  FifoUnblocker(std::string path, std::chrono::milliseconds patience)
      : thread_(unblock, std::move(path), patience) {}

 private:
  static void unblock(std::stop_token stop, const std::string& path,
                      std::chrono::milliseconds patience) {
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    for (auto wait = patience;
         !woken.wait_for(lock, stop, wait, [&] { return stop.stop_requested(); });
         wait = std::chrono::milliseconds(100)) {
      // Without a reader the open fails at once (ENXIO) instead of waiting for one.
      int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
  }

  std::jthread thread_;
};

}  // namespace core::testing
