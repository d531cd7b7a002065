/*
 * Tests RunCommandLine on a fresh command tree. Each case runs in an empty per-process directory
 * with stdout and stderr captured. A command that cannot run its body leaves the directory empty,
 * since applyPatch would create logs there. The cases cover help topics, unknown topics, command
 * names given as arguments, and the wording of command-line errors.
 */
#include "apply/action/root.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/exit.h"

namespace action {
namespace {

namespace fs = std::filesystem;
using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

struct Outcome {
  int status = 0;
  std::string out, err;
};

// Runs a fresh command tree in an empty working directory, which must stay empty unless a
// command body ran.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vorq-root-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    previousDir = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(previousDir);
    fs::remove_all(dir);
  }
  // A new Flags and tree per call keep parse state from one case out of the next; a core::Exit
  // becomes the returned status.
  Outcome run(const std::vector<std::string>& args) {
    Flags flags;
    std::unique_ptr<CLI::App> root = NewRootCmd(flags);
    Outcome outcome;
    CaptureStdout();
    CaptureStderr();
    try {
      RunCommandLine(*root, args);
    } catch (const core::Exit& exit) {
      outcome.status = exit.status;
    }
    outcome.out = GetCapturedStdout();
    outcome.err = GetCapturedStderr();
    return outcome;
  }
  // True when no command body created a file here.
  bool nothingWritten() const { return fs::is_empty(dir); }

  fs::path dir, previousDir;
  // A domain that cannot exist, so check and introspect fail at once while reading its config.xml.
  const std::string missingDomain = "/nonexistent-vorq-domain";
};

TEST_F(CommandLineTest, HelpTopicsPrintTheCommandsOwnHelpAndRunNothing) {
  // Each help request must print exactly what the matching --help prints. Words after the topic,
  // such as "introspect" or "--port 1", are ignored, and a leading root flag such as -v is
  // allowed.
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
      {{"help"}, {"--help"}},
      {{"help", "check"}, {"check", "--help"}},
      {{"help", "introspect"}, {"introspect", "--help"}},
      {{"help", "help"}, {"help", "--help"}},
      {{"help", "completion"}, {"completion", "--help"}},
      {{"help", "completion", "bash"}, {"completion", "bash", "--help"}},
      {{"help", "check", "introspect"}, {"check", "--help"}},
      {{"-v", "help", "check", "--port", "1"}, {"check", "--help"}},
  };
  for (const auto& [request, same] : cases) {
    std::string topic = ::testing::PrintToString(request);
    Outcome help = run(request);
    Outcome flag = run(same);
    EXPECT_EQ(help.status, 0) << topic << help.out;
    EXPECT_EQ(flag.status, 0) << topic;
    EXPECT_EQ(help.out, flag.out) << topic;
    EXPECT_EQ(help.err, "") << topic;
    EXPECT_TRUE(nothingWritten()) << topic;
  }
  EXPECT_NE(run({"help", "check"}).out.find("Usage: apply check"), std::string::npos);
}

TEST_F(CommandLineTest, UnknownHelpTopicPrintsTheRootHelp) {
  std::string rootHelp = run({"--help"}).out;
  // An unknown topic reports itself on stderr yet still exits 0 with the root help on stdout.
  // After "--" the first word is the topic, and all topic words are echoed.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"help", "nope"}, "nope"},
      {{"help", "nope", "check"}, "nope check"},
      {{"help", "--", "nope"}, "nope"},
  };
  for (const auto& [request, topic] : cases) {
    Outcome help = run(request);
    EXPECT_EQ(help.status, 0) << topic;
    EXPECT_EQ(help.err, "Unknown help topic \"" + topic + "\"\n");
    EXPECT_EQ(help.out, rootHelp) << topic;
  }
  EXPECT_TRUE(nothingWritten());
}

TEST_F(CommandLineTest, CommandNamesAfterASubCommandAreItsIgnoredArguments) {
  const std::string ranCheck = "domainHome in apply check is  " + missingDomain + "\n";
  const std::string missingConfig =
      "Error reading file: open " + missingDomain + "/config/config.xml: no such file or directory";
  // After check or introspect, any command name is an ignored positional argument. The command
  // runs and fails on the missing config.xml; only check prints its domain line first.
  for (const std::string word : {"completion", "help", "introspect", "check"}) {
    Outcome check = run({"check", "-d", missingDomain, word});
    EXPECT_EQ(check.status, 255) << word;
    EXPECT_EQ(check.out, ranCheck + missingConfig) << word;
    EXPECT_EQ(check.err, "") << word;
    Outcome introspect = run({"introspect", word, "-d", missingDomain, word});
    EXPECT_EQ(introspect.status, 255) << word;
    EXPECT_EQ(introspect.out, missingConfig) << word;
  }
}

TEST_F(CommandLineTest, ErrorsListUnexpectedArgumentsInTheOrderGiven) {
  struct Case {
    std::vector<std::string> args;
    std::string out, err;
  };
  // A word after the root's "--" is reported as an unknown command, even a real command name or a
  // second "--". Unknown options are listed in the order they were given, and for "check" the
  // usage shown is check's own.
  const std::vector<Case> cases = {
      {{"extra"}, "unknown command \"extra\" for \"apply\"\n", "Run 'apply --help' for usage.\n"},
      {{"extra", "check"}, "unknown command \"extra\" for \"apply\"\n", "Run 'apply --help' for usage.\n"},
      {{"--", "extra"}, "unknown command \"extra\" for \"apply\"\n", "Run 'apply --help' for usage.\n"},
      {{"--", "check", "-d", missingDomain}, "unknown command \"check\" for \"apply\"\n", "Run 'apply --help'"},
      {{"--", "introspect"}, "unknown command \"introspect\" for \"apply\"\n", "Run 'apply --help'"},
      {{"--", "help", "check"}, "unknown command \"help\" for \"apply\"\n", "Run 'apply --help'"},
      {{"--", "completion", "bash"}, "unknown command \"completion\" for \"apply\"\n", "Run 'apply --help'"},
      {{"-v", "--", "--", "check"}, "unknown command \"--\" for \"apply\"\n", "Run 'apply --help'"},
      {{"--bogus"}, "The following argument was not expected: --bogus\n", "Usage: apply [OPTIONS]"},
      {{"--bogus", "--other"}, "The following arguments were not expected: --bogus --other\n", "Usage: apply"},
      {{"--bogus", "extra", "--other"},
       "The following arguments were not expected: --bogus extra --other\n", "Usage: apply"},
      {{"check", "--bogus", "-x"}, "The following arguments were not expected: --bogus -x\n", "Usage: apply check"},
  };
  for (const Case& c : cases) {
    std::string args = ::testing::PrintToString(c.args);
    Outcome outcome = run(c.args);
    EXPECT_EQ(outcome.status, 255) << args;
    EXPECT_EQ(outcome.out, c.out) << args;
    // Stderr repeats stdout's message after "Error: " and follows it with the usage hint or the
    // help text.
    EXPECT_TRUE(outcome.err.starts_with("Error: " + c.out)) << args << outcome.err;
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << args << outcome.err;
  }
  EXPECT_TRUE(nothingWritten());
}

}  // namespace
}  // namespace action
