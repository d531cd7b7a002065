// The command line of the patch agent as a user types it: help topics, words after a sub-command,
// and command-line errors, in a working directory holding a platform model, with a domain at hand.
#include <gtest/gtest.h>

#include <set>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

// Domain home passed with -d, both to commands that must not run and to introspect and check where
// they do run.
const fs::path kDomain = fs::path(VORQ_SOURCE_DIR) / "introspection/testdata/domains/soa-osb-12213_domain";

// Each test gets its own scratch working directory. It holds a platform model with no node
// templates, so a directory listing of just fc.json proves the agent wrote nothing.
class CommandLine : public ::testing::Test {
 protected:
  // TempDir removes the directory when the fixture is destroyed. `work` is declared after
  // `scratch`, and members are initialised in declaration order, so scratch.path() is already set
  // when `work` reads it.
  TempDir scratch{"cli"};
  fs::path work = scratch.path();
  const std::string domain = kDomain.string();

  void SetUp() override { WriteText(work / "fc.json", R"({"data":{"nodeTemplates":{}}})"); }

  // Runs the built agent in the scratch directory with the fake tools first on PATH, returning its
  // exit status, stdout and stderr.
  Outcome agent(const std::vector<std::string>& args) {
    return RunProgram(Program("vorq-patch-agent"), args, work);
  }

  // File names only, without their directories; the set orders them, so comparisons do not depend
  // on the order the directory iterator yields.
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(work)) names.insert(entry.path().filename());
    return names;
  }
};

TEST_F(CommandLine, HelpTopicsPrintTheCommandsOwnHelpAndRunNothing) {
  // Each pair is a help request and a flag form that must print the same text. The last case shows
  // that a leading -H flag and words after the topic, a domain and -v, do not change which help is
  // printed.
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
      {{"help"}, {"--help"}},
      {{"help", "check"}, {"check", "-d", domain, "--help"}},
      {{"help", "introspect"}, {"introspect", "--help", "-d", domain}},
      {{"help", "help"}, {"help", "--help"}},
      {{"help", "completion"}, {"completion", "--help"}},
      {{"help", "completion", "bash"}, {"completion", "bash", "-h"}},
      {{"-H", "studio", "help", "check", domain, "-v"}, {"check", "-h"}},
  };
  for (const auto& [request, same] : cases) {
    // Printed form of the request, so every failing expectation names its case.
    std::string topic = ::testing::PrintToString(request);
    Outcome help = agent(request);
    Outcome flag = agent(same);
    EXPECT_EQ(help.status, 0) << topic << help.out << help.err;
    EXPECT_EQ(flag.status, 0) << topic;
    EXPECT_EQ(help.out, flag.out) << topic;
    // Only the help form's stderr is checked; the flag form's is not compared.
    EXPECT_EQ(help.err, "") << topic;
  }
  // Guards against both forms agreeing on empty output: the check help must really be printed.
  EXPECT_NE(agent({"help", "check"}).out.find("Usage: apply check"), std::string::npos);
  // Fourteen runs later, the working directory still holds only the seeded fc.json.
  EXPECT_EQ(entries(), std::set<std::string>{"fc.json"}) << "no blueprint, model, drift.json, output.json or logs";
}

TEST_F(CommandLine, UnknownHelpTopicPrintsTheRootHelp) {
  std::string rootHelp = agent({"--help"}).out;
  // Each case pairs a request with the topic words as the error quotes them, joined by single
  // spaces.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"help", "nope"}, "nope"},
      {{"help", "nope", "introspect"}, "nope introspect"},
  };
  for (const auto& [request, topic] : cases) {
    Outcome unknown = agent(request);
    EXPECT_EQ(unknown.status, 0) << topic;
    EXPECT_EQ(unknown.err, "Unknown help topic \"" + topic + "\"\n");
    EXPECT_EQ(unknown.out, rootHelp) << topic;
  }
  EXPECT_EQ(entries(), std::set<std::string>{"fc.json"});
}

TEST_F(CommandLine, FlagsAfterAHelpTopicAreIgnoredAndRunNothing) {
  // If "-d domain" after the topic were taken as a command line for check, check would run and
  // write files; instead check's own help is printed.
  Outcome help = agent({"help", "check", "-d", domain});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, agent({"check", "--help"}).out);
  EXPECT_EQ(entries(), std::set<std::string>{"fc.json"});
}

TEST_F(CommandLine, CommandNamesAfterIntrospectAreIgnored) {
  // Words after the introspect options are taken as plain arguments, not as further sub-commands.
  Outcome introspect = agent({"introspect", "-d", domain, "check", "help"});
  EXPECT_EQ(introspect.status, 0) << introspect.out << introspect.err;
  // "domainHome" appears in check's output, so its absence shows that check never ran.
  EXPECT_EQ(introspect.out.find("domainHome"), std::string::npos) << "check never runs";
  EXPECT_TRUE(fs::exists(work / "blueprint"));
  EXPECT_TRUE(fs::exists(work / "model"));
  EXPECT_FALSE(fs::exists(work / "drift.json"));
}

TEST_F(CommandLine, CommandNamesAfterCheckAreIgnored) {
  Outcome check = agent({"check", "-d", domain, "completion", "introspect"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  // The two spaces after "is" belong to the message.
  EXPECT_TRUE(check.out.starts_with("domainHome in apply check is  " + domain + "\n")) << check.out;
  EXPECT_EQ(check.err, "");
  EXPECT_TRUE(fs::exists(work / "drift.json"));
}

TEST_F(CommandLine, UnexpectedArgumentsAreListedInTheOrderGiven) {
  // Two unknown flags give exit status 255 and one message naming both flags in order.
  Outcome bogus = agent({"--bogus", "--other"});
  EXPECT_EQ(bogus.status, 255);
  // The same text goes to stdout and, prefixed with "Error: " and followed by usage, to stderr.
  EXPECT_EQ(bogus.out, "The following arguments were not expected: --bogus --other\n");
  EXPECT_TRUE(bogus.err.starts_with("Error: The following arguments were not expected: --bogus --other\n"));
  EXPECT_NE(bogus.err.find("Usage: apply"), std::string::npos);
  // An unknown first word is reported as an unknown command; the "check" after it is not reached.
  Outcome extra = agent({"extra", "check"});
  EXPECT_EQ(extra.status, 255);
  EXPECT_EQ(extra.out, "unknown command \"extra\" for \"apply\"\n");
  EXPECT_EQ(extra.err, "Error: unknown command \"extra\" for \"apply\"\nRun 'apply --help' for usage.\n");
  EXPECT_EQ(entries(), std::set<std::string>{"fc.json"});
}

}  // namespace
}  // namespace e2e
