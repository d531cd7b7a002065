#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/files.h"
#include "core/process.h"

extern char** environ;

namespace core::process {

namespace {

std::string lowerFirst(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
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
      std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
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

void drain(int outFd, int errFd, std::string& out, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* buffers[2] = {&out, &err};
  int open = 2;
  char chunk[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        buffers[i]->append(chunk, static_cast<size_t>(n));
      }
    }
  }
}

// Reports a failure of the child between fork and exec through the close-on-exec pipe.
[[noreturn]] void childFail(int reportFd, const char* stage) {
  int code = errno;
  char message[256];
  int length = std::snprintf(message, sizeof message, "%s\n%d", stage, code);
  if (length > 0) (void)!::write(reportFd, message, static_cast<size_t>(length));
  ::_exit(127);
}

Result run(const Command& command, bool capture) {
  Result result;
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

  int report[2], outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  if (::pipe(report) != 0 || (capture && (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0))) {
    result.error = "pipe: " + lowerFirst(std::strerror(errno));
    return result;
  }
  ::fcntl(report[1], F_SETFD, FD_CLOEXEC);

  pid_t pid = ::fork();
  if (pid < 0) {
    result.error = "fork: " + lowerFirst(std::strerror(errno));
    return result;
  }
  if (pid == 0) {
    ::close(report[0]);
    int null = ::open("/dev/null", O_RDONLY);
    if (null < 0 || ::dup2(null, 0) < 0) childFail(report[1], "open /dev/null");
    if (capture) {
      if (::dup2(outPipe[1], 1) < 0 || ::dup2(errPipe[1], 2) < 0) childFail(report[1], "dup2");
      ::close(outPipe[0]);
      ::close(errPipe[0]);
    }
    if (!command.workingDir.empty() && ::chdir(command.workingDir.c_str()) != 0)
      childFail(report[1], "chdir");
    ::execve(resolved.c_str(), argv.data(), envp.data());
    childFail(report[1], "fork/exec");
  }

  ::close(report[1]);
  if (capture) {
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    drain(outPipe[0], errPipe[0], result.out, result.err);
  }
  std::string startFailure;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(report[0], buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    startFailure.append(buffer, static_cast<size_t>(n));
  }
  ::close(report[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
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

Result RunStreamed(const Command& command) { return run(command, false); }

Result RunCaptured(const Command& command) { return run(command, true); }

}  // namespace core::process
