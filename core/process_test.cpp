#include "core/process.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

namespace core::process {
namespace {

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
  Result r = RunCaptured({"/bin/sh", {"-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2"}});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.out.size(), 300000u);
  EXPECT_EQ(r.err.size(), 300000u);
}

}  // namespace
}  // namespace core::process
