/*
 * Tests ParseFlags on accepted and refused command lines, checking values, exit status and the
 * exact standard error text.
 */
#include "sparc-edition/flags.h"

#include <gtest/gtest.h>

#include "core/exit.h"

namespace sparc {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Sorted by name whatever the definition order; bool defaults are shown bare and the string
// default quoted.
const std::string kUsage =
    "Usage of ./apply:\n"
    "  -dry-run=false: Perform a dry run\n"
    "  -t=false: Write output.json to temp directory\n"
    "  -temp-directory=\"/tmp\": Temp directory\n"
    "  -v=false: Run in verbose mode\n";

struct Refused {
  int status;
  std::string stderrText;
};

Refused refused(const std::vector<std::string>& args) {
  CaptureStderr();
  try {
    ParseFlags("./apply", args);
  } catch (const core::Exit& exit) {
    // ParseFlags ends a refused parse by throwing core::Exit, so its status is read here; -1 marks
    // a parse that was accepted.
    return {exit.status, GetCapturedStderr()};
  }
  return {-1, GetCapturedStderr()};
}

TEST(Flags, DefaultsWithoutArguments) {
  Flags flags = ParseFlags("./apply", {});
  EXPECT_FALSE(flags.dryRun);
  EXPECT_FALSE(flags.verbose);
  EXPECT_FALSE(flags.temp);
  EXPECT_EQ(flags.tempDir, "/tmp");
}

TEST(Flags, OneOrTwoDashesValuesAndTheLastOneWins) {
  // -v is set true, then false by "F", then true again by the bare "--v"; the value of
  // "--temp-directory=/x=y" starts after the first "=".
  Flags flags = ParseFlags("./apply", {"--dry-run", "-v=true", "-v=F", "--v", "-t=1",
                                       "-temp-directory", "/var/tmp", "--temp-directory=/x=y"});
  EXPECT_TRUE(flags.dryRun);
  EXPECT_TRUE(flags.verbose);
  EXPECT_TRUE(flags.temp);
  EXPECT_EQ(flags.tempDir, "/x=y");
}

TEST(Flags, StringFlagTakesTheNextArgumentWhateverItIs) {
  // The next argument is taken as the value even when it looks like a flag.
  EXPECT_EQ(ParseFlags("./apply", {"-temp-directory", "-v"}).tempDir, "-v");
  EXPECT_EQ(ParseFlags("./apply", {"-temp-directory="}).tempDir, "");
}

TEST(Flags, ParsingStopsAtTheFirstNonFlag) {
  struct Case {
    std::vector<std::string> args;
    bool verbose;
  };
  // Bool flags take no separate value, so "false" ends parsing with -v already set. A lone "-" is
  // no flag, and "---v" or "-bogus" after the end are not our flags.
  for (const Case& c : std::vector<Case>{{{"-v", "false"}, true},
                                         {{"extra", "-bogus", "-h", "---v", "--"}, false},
                                         {{"-", "x"}, false},
                                         {{"--", "--"}, false},
                                         {{"-t", "--", "-bogus"}, false}}) {
    EXPECT_EQ(ParseFlags("./apply", c.args).verbose, c.verbose) << c.args[0] << " " << c.args[1];
  }
}

TEST(Flags, OwnFlagsAfterTheEndOfTheFlagsAreErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string flag;
  };
  // Every spelling of an own flag is refused after the end, with one or two dashes and with or
  // without a value; "-t=maybe" is refused for where it stands, not for its value.
  for (const Case& c : std::vector<Case>{
           {{"later", "-dry-run"}, "-dry-run"},
           {{"--", "-dry-run"}, "-dry-run"},
           {{"-v", "false", "-dry-run"}, "-dry-run"},
           {{"extra", "--", "-v"}, "-v"},
           {{"-", "--v=false"}, "--v=false"},
           {{"x", "-t=maybe"}, "-t=maybe"},
           {{"x", "y", "--temp-directory"}, "--temp-directory"},
           {{"-v", "x", "-temp-directory=/y"}, "-temp-directory=/y"},
       }) {
    Refused r = refused(c.args);
    EXPECT_EQ(r.status, 2) << c.flag;
    EXPECT_EQ(
        r.stderrText,
        "flag " + c.flag + " comes after the end of the flags and would be ignored\n" + kUsage);
  }
}

TEST(Flags, HelpAndErrorsShowTheUsageAndEndWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // A help request prints only the usage. "---v" and "-=v" are bad syntax because the name after
  // the dashes starts with a dash or is empty.
  for (const Case& c : std::vector<Case>{
           {{"-h"}, ""},
           {{"-help"}, ""},
           {{"--h"}, ""},
           {{"--help"}, ""},
           {{"-x"}, "flag provided but not defined: -x\n"},
           {{"-v", "-bogus=1"}, "flag provided but not defined: -bogus\n"},
           {{"-temp-directory"}, "flag needs an argument: -temp-directory\n"},
           {{"-v=yes"}, "invalid boolean value \"yes\" for -v: parse error\n"},
           {{"-t="}, "invalid boolean value \"\" for -t: parse error\n"},
           {{"---v"}, "bad flag syntax: ---v\n"},
           {{"-=v"}, "bad flag syntax: -=v\n"},
       }) {
    Refused r = refused(c.args);
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.stderrText, c.message + kUsage) << c.args[0];
  }
}

}  // namespace
}  // namespace sparc
