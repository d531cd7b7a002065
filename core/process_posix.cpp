#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
// Solaris declares FIONREAD here rather than through sys/ioctl.h.
#if __has_include(<sys/filio.h>)
#include <sys/filio.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/files.h"
#include "core/process.h"
#include "core/process_drain.h"

extern char** environ;

namespace core::process {

namespace {

std::string lowerFirst(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// Resolves a bare program name on the parent's PATH, as a shell would; "" when not found.
std::string lookPath(const std::string& exe) {
  if (exe.find('/') != std::string::npos) return exe;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string_view::npos) end = dirs.size();
    std::string dir(dirs.substr(start, end - start));
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + exe;
    if (isExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

std::vector<std::string> childEnvironment(const Command& command) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) env.emplace_back(*entry);
  for (const std::string& extra : command.extraEnv) {
    if (command.extraEnvReplaces) {
      std::string name = extra.substr(0, extra.find('=') + 1);
      std::erase_if(env,
                    [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
    }
    env.push_back(extra);
  }
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

std::string waitStatusText(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal: " + lowerFirst(::strsignal(WTERMSIG(status)));
  return "unknown wait status " + std::to_string(status);
}

// Waits for the child to end; its wait status.
int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Whether the child has ended, keeping its wait status when it has.
bool hasEnded(pid_t pid, int& status) {
  pid_t ended;
  while ((ended = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  return ended != 0;
}

using Clock = std::chrono::steady_clock;

// How often a child whose pipes stay quiet is checked for its end.
constexpr std::chrono::milliseconds kEndCheck{100};
// How long the pipes are still read once the child has ended. A process that it left behind may
// hold them open for as long as that process runs; what the child wrote before its end is in the
// pipes already, so the wait is only for such a process's last words.
constexpr std::chrono::seconds kLastOutput{1};

// Reads a chunk from each pipe that is ready into its buffer; a pipe at its end is set to -1.
// Returns how many pipes ended.
int readReady(pollfd (&fds)[2], std::string* const (&buffers)[2]) {
  char chunk[65536];
  int ended = 0;
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || fds[i].revents == 0) continue;
    ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fds[i].fd = -1;
      ++ended;
    } else {
      buffers[i]->append(chunk, static_cast<size_t>(n));
    }
  }
  return ended;
}

// Reads what the pipe holds at this moment and no more, so that a process left behind that keeps
// writing cannot keep us reading. We are the pipe's only reader, so a read of no more than it
// holds returns at once.
void readWhatIsHeld(int fd, std::string& buffer) {
  int held = 0;
  if (::ioctl(fd, FIONREAD, &held) != 0 || held <= 0) return;
  size_t kept = buffer.size();
  const size_t end = kept + static_cast<size_t>(held);
  buffer.resize(end);
  while (kept < end) {
    ssize_t n = ::read(fd, buffer.data() + kept, end - kept);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    kept += static_cast<size_t>(n);
  }
  buffer.resize(kept);
}

// Reports a failure of the child between fork and exec through the close-on-exec pipe.
[[noreturn]] void childFail(int reportFd, const char* stage) {
  int code = errno;
  char message[256];
  int length = std::snprintf(message, sizeof message, "%s\n%d", stage, code);
  if (length > 0) (void)!::write(reportFd, message, static_cast<size_t>(length));
  ::_exit(127);
}

// What part of the command holds a NUL, "" when none does: the system would cut it short there.
std::string partHoldingNul(const Command& command) {
  if (HoldsNul(command.exe)) return "the program path";
  for (size_t i = 0; i < command.args.size(); ++i)
    if (HoldsNul(command.args[i])) return "argument " + std::to_string(i + 1);
  for (const std::string& entry : command.extraEnv)
    if (HoldsNul(entry)) return "an environment entry";
  if (HoldsNul(command.workingDir)) return "the working directory";
  return "";
}

// Our own end of a pipe: close-on-exec, and above the standard descriptors, so that the child
// can move the other ends onto 0, 1 and 2 without overwriting one of them.
bool makePrivate(int& fd) {
  if (fd > 2) return ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  fd = moved;
  return fd >= 0;
}

class Pipe {
 public:
  Pipe() = default;
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    closeEnd(fds_[0]);
    closeEnd(fds_[1]);
  }
  bool Open() { return ::pipe(fds_) == 0 && makePrivate(fds_[0]) && makePrivate(fds_[1]); }
  int Read() const { return fds_[0]; }
  int Write() const { return fds_[1]; }
  void CloseWrite() { closeEnd(fds_[1]); }

 private:
  static void closeEnd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

// The descriptor that the child's report pipe moves to, so that every one above it can be closed.
constexpr int kReportFd = 3;

#ifdef VORQ_HAVE_CLOSEFROM
// The system closes them in one call, however high the process's limit.
void closeFrom(int lowest, int /*limit*/) { ::closefrom(lowest); }
#else
void closeFrom(int lowest, int limit) {
  for (int fd = lowest; fd < limit; ++fd) ::close(fd);
}
#endif

// How far the child looks for descriptors to close without closefrom: the process's limit,
// bounded for a limit that the system does not state. Asked before the fork, where sysconf is safe.
int descriptorLimit() {
  constexpr long fallback = 1L << 20;
  long limit = ::sysconf(_SC_OPEN_MAX);
  return static_cast<int>(limit > 0 && limit < fallback ? limit : fallback);
}

// The child keeps only 0, 1 and 2, and its report pipe moved to kReportFd (closed by the exec): a
// tool that leaves a background process behind must not hold our pipes or files open. Returns
// the report pipe's descriptor.
int keepOnlyStandardDescriptors(int reportFd, int limit) {
  if (reportFd != kReportFd) {
    if (::dup2(reportFd, kReportFd) < 0 || ::fcntl(kReportFd, F_SETFD, FD_CLOEXEC) != 0)
      childFail(reportFd, "dup2");
    reportFd = kReportFd;
  }
  closeFrom(kReportFd + 1, limit);
  return reportFd;
}

[[noreturn]] void startChild(const Command& command, const std::string& resolved, char* const* argv,
                             char* const* envp, int reportFd, int outFd, int errFd, int limit) {
  int null = ::open("/dev/null", O_RDONLY);
  if (null < 0 || (null != 0 && ::dup2(null, 0) < 0)) childFail(reportFd, "open /dev/null");
  if (outFd >= 0 && (::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0)) childFail(reportFd, "dup2");
  reportFd = keepOnlyStandardDescriptors(reportFd, limit);
  if (!command.workingDir.empty() && ::chdir(command.workingDir.c_str()) != 0)
    childFail(reportFd, "chdir");
  ::execve(resolved.c_str(), argv, envp);
  childFail(reportFd, "fork/exec");
}

std::string readAll(int fd) {
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

Result run(const Command& command, bool capture) {
  Result result;
  std::string holdingNul = partHoldingNul(command);
  if (!holdingNul.empty()) {
    result.error = SystemErrorText("fork/exec", Escaped(command.exe), EINVAL) + " (" + holdingNul +
                   " holds a NUL character)";
    return result;
  }
  std::string resolved = lookPath(command.exe);
  if (resolved.empty()) {
    result.error = "exec: \"" + command.exe + "\": executable file not found in $PATH";
    return result;
  }
  std::vector<std::string> argvTexts{command.exe};
  argvTexts.insert(argvTexts.end(), command.args.begin(), command.args.end());
  std::vector<std::string> envTexts = childEnvironment(command);
  std::vector<char*> argv = pointers(argvTexts);
  std::vector<char*> envp = pointers(envTexts);
  const int limit = descriptorLimit();

  Pipe report, out, err;
  if (!report.Open() || (capture && (!out.Open() || !err.Open()))) {
    result.error = "pipe: " + lowerFirst(std::strerror(errno));
    return result;
  }

  pid_t pid = ::fork();
  if (pid < 0) {
    result.error = "fork: " + lowerFirst(std::strerror(errno));
    return result;
  }
  if (pid == 0)
    startChild(command, resolved, argv.data(), envp.data(), report.Write(), out.Write(),
               err.Write(), limit);

  report.CloseWrite();
  out.CloseWrite();
  err.CloseWrite();
  int status =
      capture ? DrainAndWait(pid, out.Read(), err.Read(), result.out, result.err, kLastOutput)
              : waitFor(pid);
  std::string startFailure = readAll(report.Read());
  if (!startFailure.empty()) {
    size_t split = startFailure.find('\n');
    std::string stage = startFailure.substr(0, split);
    int code = std::atoi(startFailure.c_str() + split + 1);
    std::string target = stage == "chdir" ? command.workingDir : resolved;
    result.error = core::SystemErrorText(stage, target, code);
    return result;
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  result.ok = result.exitStatus == 0;
  if (!result.ok) result.error = waitStatusText(status);
  return result;
}

}  // namespace

// A pipe may still hold what the child wrote before its end when the time to read is up: we may
// have been held up past it, on a loaded host or a paused machine. That is all in the pipe now,
// since a writer waits while its pipe is full, so it is read before we stop.
int DrainAndWait(pid_t pid, int outFd, int errFd, std::string& out, std::string& err,
                 std::chrono::milliseconds lastOutput) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* const buffers[2] = {&out, &err};
  int open = 2;
  int status = 0;
  std::optional<Clock::time_point> stopReading;
  while (open > 0) {
    auto wait = kEndCheck;
    if (stopReading) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*stopReading - Clock::now());
      if (left.count() <= 0) break;
      wait = std::min(wait, left);
    }
    int ready = ::poll(fds, 2, static_cast<int>(wait.count()));
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) open -= readReady(fds, buffers);
    if (!stopReading && hasEnded(pid, status)) stopReading = Clock::now() + lastOutput;
  }
  for (int i = 0; i < 2; ++i)
    if (fds[i].fd >= 0) readWhatIsHeld(fds[i].fd, *buffers[i]);
  return stopReading ? status : waitFor(pid);
}

Result RunStreamed(const Command& command) { return run(command, false); }

Result RunCaptured(const Command& command) { return run(command, true); }

}  // namespace core::process
