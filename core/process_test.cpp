#include "core/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "core/files.h"
#include "core/process_drain.h"

namespace core::process {
namespace {

std::string scratchFile(const std::string& name) {
  return ::testing::TempDir() + "vorq-process-" + std::to_string(::getpid()) + "-" + name;
}

TEST(Process, CapturesBothStreamsSeparatelyAndExactly) {
  Result r = RunCaptured({"/bin/sh", {"-c", "printf 'out\\n'; printf err >&2"}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.out, "out\n");
  EXPECT_EQ(r.err, "err");
}

TEST(Process, ReportsExitStatusAndSignal) {
  Result exited = RunCaptured({"/bin/sh", {"-c", "echo partial; exit 3"}});
  EXPECT_FALSE(exited.ok);
  EXPECT_EQ(exited.error, "exit status 3");
  EXPECT_EQ(exited.out, "partial\n");
  Result killed = RunCaptured({"/bin/sh", {"-c", "kill -9 $$"}});
  EXPECT_FALSE(killed.ok);
  EXPECT_EQ(killed.error, "signal: killed");
}

TEST(Process, ArgumentsAreNeverSplitOrInterpreted) {
  Result r = RunCaptured({"printf", {"[%s]", "a b", "$(echo x)", ""}});
  EXPECT_EQ(r.out, "[a b][$(echo x)][]");
}

TEST(Process, ExtraEnvironmentReplacesOrAppends) {
  ::setenv("VORQ_TEST_HOME", "/y", 1);
  auto entries = [](const std::string& environment) {
    std::vector<std::string> found;
    size_t start = 0, end;
    while ((end = environment.find('\n', start)) != std::string::npos) {
      std::string line = environment.substr(start, end - start);
      if (line.rfind("VORQ_TEST_HOME=", 0) == 0) found.push_back(line);
      start = end + 1;
    }
    return found;
  };
  Command replace{"env", {}, {"VORQ_TEST_HOME=/x"}};
  EXPECT_EQ(entries(RunCaptured(replace).out), (std::vector<std::string>{"VORQ_TEST_HOME=/x"}));
  Command append = replace;
  append.extraEnvReplaces = false;
  EXPECT_EQ(entries(RunCaptured(append).out),
            (std::vector<std::string>{"VORQ_TEST_HOME=/y", "VORQ_TEST_HOME=/x"}));
}

TEST(Process, WorkingDirectoryAndStdinFromNullDevice) {
  Command command{"/bin/sh", {"-c", "pwd; cat"}};
  command.workingDir = "/usr";
  Result r = RunCaptured(command);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.out, "/usr\n");
}

TEST(Process, StartFailuresAreErrorsThatNameTheCause) {
  Result missing = RunCaptured({"no-such-program-vorq", {}});
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error.find("no-such-program-vorq"), std::string::npos);
  Command badDir{"/bin/true", {}};
  badDir.workingDir = "/no/such/dir";
  Result r = RunCaptured(badDir);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "chdir /no/such/dir: no such file or directory");
}

TEST(Process, DrainsLargeOutputOnBothStreams) {
  Result r =
      RunCaptured({"/bin/sh", {"-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2"}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.out.size(), 300000u);
  EXPECT_EQ(r.err.size(), 300000u);
}

TEST(Process, ABackgroundProcessLeftByTheToolDoesNotHoldTheRun) {
  // The background sleep keeps the tool's output open after the tool has ended: one or both
  // pipes. It holds no descriptor of this test's own, and is ended once the run has returned.
  for (const char* leftBehind : {"sleep 10 &", "sleep 10 2>/dev/null &"}) {
    const auto started = std::chrono::steady_clock::now();
    Result r = RunCaptured(
        {"/bin/sh", {"-c", std::string(leftBehind) + " echo $!; echo done >&2; exit 3"}});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << leftBehind;
    EXPECT_EQ(r.exitStatus, 3) << leftBehind;
    EXPECT_EQ(r.err, "done\n") << leftBehind;
    ASSERT_FALSE(r.out.empty()) << leftBehind;
    ::kill(std::stoi(r.out), SIGTERM);
  }
}

// Writes all of `text` to `fd`, or as much as the pipe takes.
void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// Left behind by a tool: once the tool has ended (`toolAlive` reads its end), writes 'g' to `fd`
// without end, until the reader closes the pipe and the write breaks it.
[[noreturn]] void writeAfterTheTool(int toolAlive, int fd) {
  ::alarm(5);  // should the reader never close the pipe
  char byte;
  while (::read(toolAlive, &byte, 1) != 0) {
  }
  char more[4096];
  std::memset(more, 'g', sizeof more);
  while (::write(fd, more, sizeof more) > 0) {
  }
  ::_exit(0);
}

// A tool that writes `out` and `err` and exits; when `leaveWriter`, it first starts a process that
// outlives it, holding its output open and writing there.
[[noreturn]] void runTool(int outFd, int errFd, const std::string& out, const std::string& err,
                          bool leaveWriter) {
  if (leaveWriter) {
    int toolAlive[2];
    if (::pipe(toolAlive) != 0) ::_exit(127);
    pid_t writer = ::fork();
    if (writer < 0) ::_exit(127);
    if (writer == 0) {
      ::close(toolAlive[1]);
      writeAfterTheTool(toolAlive[0], outFd);
    }
    ::close(toolAlive[0]);
  }
  writeAll(outFd, out);
  writeAll(errFd, err);
  ::_exit(0);
}

// A pipe that takes a tool's whole output here, so that the tool ends without waiting for a reader.
bool openLargePipe(int (&fds)[2]) {
  constexpr int kBytes = 1 << 20;
  return ::pipe(fds) == 0 && ::fcntl(fds[1], F_SETPIPE_SZ, kBytes) >= kBytes;
}

// How many of the first bytes of `text` are `byte`.
size_t leading(const std::string& text, char byte) {
  return std::min(text.find_first_not_of(byte), text.size());
}

TEST(Process, WhatTheToolWroteIsKeptWholeWhenTheReaderIsHeldUpPastTheGrace) {
  // The tool has ended before the reading starts, as when we are held up just after its end:
  // with no grace left, what it wrote must still be read, more than a read takes at a time.
  const std::string out(300000, 'o'), err(100000, 'e');
  struct Case {
    const char* name;
    bool leaveWriter;
    std::chrono::milliseconds grace;
  };
  const Case cases[] = {
      {"tool alone", false, std::chrono::milliseconds(0)},
      {"writer left behind", true, std::chrono::milliseconds(0)},
      {"writer left behind, writing through the grace", true, std::chrono::milliseconds(50)},
  };
  for (const Case& c : cases) {
    int outPipe[2], errPipe[2];
    ASSERT_TRUE(openLargePipe(outPipe) && openLargePipe(errPipe)) << std::strerror(errno);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(outPipe[0]);
      ::close(errPipe[0]);
      runTool(outPipe[1], errPipe[1], out, err, c.leaveWriter);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    siginfo_t ended{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT), 0);
    std::string readOut, readErr;
    const auto started = std::chrono::steady_clock::now();
    int status = DrainAndWait(pid, outPipe[0], errPipe[0], readOut, readErr, c.grace);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // Closing our ends breaks the pipe for the writer left behind, which ends it.
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
    EXPECT_EQ(leading(readOut, 'o'), out.size()) << c.name;
    EXPECT_EQ(readOut.find_first_not_of('g', out.size()), std::string::npos) << c.name;
    EXPECT_EQ(readErr.size(), err.size()) << c.name;
    EXPECT_LT(elapsed, std::chrono::milliseconds(500)) << c.name;
  }
}

TEST(Process, ChildGetsOnlyTheStandardDescriptors) {
  // A descriptor of ours that is not close-on-exec must not reach the child either.
  int stray = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 0);
  // ls reads the directory through a descriptor of its own, the lowest free one: 3.
  const std::string listing = scratchFile("fds");
  for (bool capture : {true, false}) {
    Command command{"/bin/sh", {"-c", "ls /proc/self/fd > \"$0\"", listing}};
    Result r = capture ? RunCaptured(command) : RunStreamed(command);
    ASSERT_TRUE(r.ok) << r.error;
    std::string listed, error;
    ASSERT_TRUE(ReadFile(listing, listed, error)) << error;
    EXPECT_EQ(listed, "0\n1\n2\n3\n") << (capture ? "captured" : "streamed");
  }
  ::close(stray);
  std::filesystem::remove(listing);
}

TEST(Process, DescriptorsUpToAHighLimitAreClosedQuickly) {
  // Some hosts allow a million descriptors; closing them one by one would take seconds a start.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit raised = saved;
  raised.rlim_cur = std::min<rlim_t>(saved.rlim_max, 1 << 20);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
  const int highest = static_cast<int>(raised.rlim_cur) - 1;
  int stray = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 0);
  ASSERT_EQ(::dup2(stray, highest), highest);
  const std::string listing = scratchFile("high-fds");
  const auto started = std::chrono::steady_clock::now();
  for (int start = 0; start < 10; ++start) {
    Result r = RunStreamed({"/bin/sh", {"-c", "ls /proc/self/fd > \"$0\"", listing}});
    ASSERT_TRUE(r.ok) << r.error;
  }
  const auto elapsed = std::chrono::steady_clock::now() - started;
  std::string listed, error;
  EXPECT_TRUE(ReadFile(listing, listed, error)) << error;
  EXPECT_EQ(listed, "0\n1\n2\n3\n");
  EXPECT_LT(elapsed, std::chrono::seconds(5)) << "descriptor limit " << raised.rlim_cur;
  ::close(highest);
  ::close(stray);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  std::filesystem::remove(listing);
}

TEST(Process, StartFailuresAreReportedWhateverDescriptorsAreOpen) {
  // The report pipe moves to descriptor 3 in the child; an exec or chdir failure still arrives.
  int low = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(low, 0);
  Result missing = RunCaptured({"/nonexistent/tool", {}});
  EXPECT_EQ(missing.error, "fork/exec /nonexistent/tool: no such file or directory");
  Command elsewhere{"/bin/true", {}};
  elsewhere.workingDir = "/nonexistent/dir";
  EXPECT_EQ(RunStreamed(elsewhere).error, "chdir /nonexistent/dir: no such file or directory");
  ::close(low);
}

TEST(Process, NulInAnyPartIsRefusedBeforeStarting) {
  using namespace std::string_literals;
  const std::string marker = scratchFile("started");
  std::filesystem::remove(marker);
  Command withArgument{"/bin/touch", {marker, "x\0y"s}};
  Command withProgram{"/bin/touch\0/OPatch/opatch"s, {marker}};
  Command withEnvironment{"/bin/touch", {marker}, {"ORACLE_HOME=/a\0b"s}};
  Command withDirectory{"/bin/touch", {marker}};
  withDirectory.workingDir = "/tmp\0/x"s;
  const std::pair<Command, std::string> cases[] = {
      {withArgument, "fork/exec /bin/touch: invalid argument (argument 2 holds a NUL character)"},
      {withProgram,
       "fork/exec /bin/touch\\u0000/OPatch/opatch: invalid argument (the program path holds a NUL "
       "character)"},
      {withEnvironment,
       "fork/exec /bin/touch: invalid argument (an environment entry holds a NUL character)"},
      {withDirectory,
       "fork/exec /bin/touch: invalid argument (the working directory holds a NUL character)"},
  };
  for (const auto& [command, error] : cases) {
    for (Result r : {RunCaptured(command), RunStreamed(command)}) {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.exitStatus, -1);
      EXPECT_EQ(r.error, error);
    }
    EXPECT_FALSE(std::filesystem::exists(marker)) << error;
  }
}

}  // namespace
}  // namespace core::process
