// How the two programs are invoked and how they end: words after the end of the options, standard
// descriptors the caller left closed, the message that says why a run ended, and the temporary
// directory every invocation makes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

// The soa-osb domain in the test data, passed to the check and introspect commands through -d.
const fs::path kDomain =
    fs::path(VORQ_SOURCE_DIR) / "introspection/testdata/domains/soa-osb-12213_domain";

// Every entry directly in /tmp whose group is `group`.
std::vector<fs::path> tmpEntriesOfGroup(gid_t group) {
  // Only direct children of /tmp are examined, and the order follows the directory listing, so
  // callers compare the result with an empty list or look at its size rather than at an order.
  std::vector<fs::path> found;
  std::error_code error;
  // Iteration goes through the error_code overloads, so an unreadable /tmp or a failed step ends
  // the loop quietly and returns whatever was found so far instead of throwing.
  for (fs::directory_iterator entry("/tmp", error), end; !error && entry != end;
       entry.increment(error)) {
    struct stat info {};
    // lstat judges a symbolic link by its own group, not its target's. An entry that vanished
    // between listing and stat makes lstat fail and is simply skipped.
    if (::lstat(entry->path().c_str(), &info) == 0 && info.st_gid == group)
      found.push_back(entry->path());
  }
  return found;
}

// The fixture builds on PatchRunDirs for home, work, scratch and tmp, and adds helpers that write
// the model and start either program with the right temporary directory.
class Invocation : public ::testing::Test, protected PatchRunDirs {
 protected:
  Invocation() : PatchRunDirs("invocation") {}

  PatchJson single(const std::string& id, const std::string& ensure,
                   const std::string& prereqs = "") {
    // A patch whose archive is named after its id; only id, ensure and prerequisites vary between
    // tests, and the remaining fields keep the values written here.
    return {id, ensure, prereqs, PatchArchive(id), "", "", "", "false", ""};
  }

  static std::string nodeTemplate(const std::string& id, const std::string& name,
                                  const std::string& properties) {
    // The node type is the id up to its last dash, so "zqj.wls.Fmw-1" gives "zqj.wls.Fmw" and
    // "zqj.def.Product-soa" gives "zqj.def.Product". An id with no dash makes rfind return npos,
    // and substr then keeps the whole id.
    return "\"" + id + "\":{\"id\":\"" + id + "\",\"name\":\"" + name + "\",\"type\":\"" +
           id.substr(0, id.rfind('-')) + "\",\"properties\":{" + properties + "}}";
  }

  // A model both programs read: a twelve home, its domain, and one product with the patches.
  void writeModel(const std::vector<PatchJson>& patches,
                  const std::string& productVersion = vobj("12.2.1.3.0")) {
    // Both domain home properties point at the same scratch directory, and the Fmw node and the
    // soa product share the same home.
    const std::string h = "\"home\":" + vobj(home.path().string());
    const std::string d = vobj((scratch.path() / "domain").string());
    const std::string fmw = h + ",\"version\":" + vobj("12.2.1.3.0");
    const std::string domain = "\"domainAserverHome\":" + d + ",\"domainMserverHome\":" + d;
    // productVersion is spliced in as raw JSON, so a case can pass a number object such as
    // {"_value":12} to make both programs fail while parsing the product.
    const std::string soa =
        h + ",\"version\":" + productVersion + ",\"patch\":" + patchList(patches);
    WriteText(work / "fc.json", "{\"data\":{\"nodeTemplates\":{" +
                                    nodeTemplate("zqj.wls.Fmw-1", "Fusion Middleware", fmw) + "," +
                                    nodeTemplate("zqj.wls.Domain-1", "domain", domain) + "," +
                                    nodeTemplate("zqj.def.Product-soa", "soa", soa) + "}}}");
  }

  static std::vector<std::string> withTempDirectory(const fs::path& tmp,
                                                    std::vector<std::string> args) {
    // The option is put first so that it is read as a flag even when the caller's words contain
    // "--" or a positional word that ends the flags.
    args.insert(args.begin(), "-temp-directory=" + tmp.string());
    return args;
  }

  // `program` is vorq-patch-agent or apply; apply unzips into the scratch temporary directory.
  Outcome run(const std::string& program, const std::vector<std::string>& args = {},
              const std::vector<std::string>& env = {}) {
    // Only apply receives -temp-directory; the agent is started with the caller's words unchanged.
    return RunProgram(Program(program), program == "apply" ? withTempDirectory(tmp, args) : args,
                      work, env);
  }

  // The same, started through the launcher with its options first.
  Outcome launch(const std::vector<std::string>& launchOptions, const std::string& program,
                 const std::vector<std::string>& args = {},
                 const std::vector<std::string>& env = {}) {
    // The launcher's own options come first, then the program path, then the program's words, so
    // the launcher can act before it starts the program.
    std::vector<std::string> all = launchOptions;
    all.push_back(Program(program).string());
    for (const std::string& arg : program == "apply" ? withTempDirectory(tmp, args) : args)
      all.push_back(arg);
    return RunProgram(VORQ_LAUNCH, all, work, env);
  }

  static std::string logOf(const std::string& program) {
    // apply writes its log directly in the working directory, while the agent writes it under
    // logs/.
    return program == "apply" ? "patch.log" : "logs/patch.log";
  }

  // The tests compare this set with {"fc.json"} to show that a refused invocation created no log,
  // output or other file next to the model.
  std::set<std::string> workEntries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(work)) names.insert(entry.path().filename());
    return names;
  }
};

TEST_F(Invocation, AWordAfterDashDashAtTheRootIsAnUnknownCommandAndRunsNothing) {
  writeModel({single("A", "present")});
  const std::vector<std::vector<std::string>> cases = {
      {"--", "check", "-d", kDomain.string()},
      {"--", "help"},
      {"--", "introspect", "-d", kDomain.string()},
      {"--", "completion", "bash"},
      {"--", "extra"},
      {"-v", "--", "check"},
      {"--", "-d"},
  };
  for (const std::vector<std::string>& args : cases) {
    // The rejected word sits right after "--": at index 1 when "--" comes first, and at index 2
    // for {"-v","--","check"}, which gives "check".
    const std::string word = args[args[0] == "--" ? 1 : 2], name = ::testing::PrintToString(args);
    Outcome outcome = run("vorq-patch-agent", args);
    EXPECT_EQ(outcome.status, 255) << name;
    EXPECT_EQ(outcome.out, "unknown command \"" + word + "\" for \"apply\"\n") << name;
    EXPECT_EQ(outcome.err, "Error: unknown command \"" + word +
                               "\" for \"apply\"\nRun 'apply --help' for usage.\n")
        << name;
    // No tool call, no new file and an empty inventory together show that the refusal happened
    // before any work began.
    EXPECT_TRUE(home.Calls().empty()) << name << ": no tool started";
    EXPECT_EQ(workEntries(), std::set<std::string>{"fc.json"}) << name;
  }
  EXPECT_TRUE(home.Inventory().empty());
}

TEST_F(Invocation, ApplyRefusesItsOwnFlagsAfterTheEndOfTheFlagsBeforeAnythingRuns) {
  writeModel({single("A", "present")});
  const std::vector<std::vector<std::string>> cases = {
      {"later", "-dry-run"},
      {"--", "-dry-run"},
      {"-v", "false", "-dry-run"},
  };
  for (const std::vector<std::string>& args : cases) {
    const std::string name = ::testing::PrintToString(args);
    Outcome outcome = run("apply", args);
    EXPECT_EQ(outcome.status, 2) << name;
    EXPECT_EQ(outcome.out, "") << name;
    // Only the prefix is checked, because the usage text that follows lists every flag. In the
    // third case "false" counts as the first non-flag word, so -dry-run comes after it.
    EXPECT_TRUE(outcome.err.starts_with(
        "flag -dry-run comes after the end of the flags and would be ignored\n"
        "Usage of " +
        Program("apply").string() + ":\n"))
        << name << outcome.err;
    EXPECT_TRUE(home.Calls().empty()) << name;
    EXPECT_EQ(workEntries(), std::set<std::string>{"fc.json"}) << name;
  }
  EXPECT_TRUE(home.Inventory().empty());
}

TEST_F(Invocation, AStandardDescriptorClosedAtStartIsTheNullDevice) {
  writeModel({single("A", "present")});
  for (const std::string program : {"vorq-patch-agent", "apply"}) {
    home.SetInventory({});
    fs::remove_all(work / "logs");
    fs::remove(work / "patch.log");
    // A normal run with all descriptors open records the log text that each run with one
    // descriptor closed must reproduce exactly.
    ASSERT_EQ(run(program).status, 0) << program;
    const std::string expectedLog = ReadText(work / logOf(program));
    for (const std::string fd : {"0", "1", "2"}) {
      const std::string name = program + " without descriptor " + fd;
      // The inventory is emptied and the output and log removed each time, so every
      // closed-descriptor run must apply A again and write both files anew.
      home.SetInventory({});
      fs::remove(work / "output.json");
      fs::remove(work / logOf(program));
      Outcome outcome = launch({"-close", fd}, program);
      EXPECT_EQ(outcome.status, 0) << name << outcome.out << outcome.err;
      EXPECT_EQ(home.Inventory(), std::vector<std::string>{"A"}) << name;
      EXPECT_TRUE(fs::exists(work / "output.json")) << name;
      // An identical log shows that nothing meant for a closed console stream landed in the log
      // file, which could happen if the log reused the freed descriptor number.
      EXPECT_EQ(ReadText(work / logOf(program)), expectedLog)
          << name << ": no console line in the log";
      EXPECT_EQ(ReadText(home.path() / "OPatch" / "descriptors"), "0\n1\n2\n3\n")
          << name << ": the tool starts with its standard descriptors open";
    }
  }
}

TEST_F(Invocation, TheErrorThatEndsARunIsAlsoOnStandardError) {
  struct Case {
    std::string name;
    std::vector<PatchJson> patches;
    std::string productVersion;
    std::vector<std::string> env;
    // An empty text skips that program; in the "unknown prerequisite" case apply does not fail, so
    // only the agent is checked there.
    std::string agentError, applyError;  // "": the program does not fail
  };
  const std::string v = vobj("12.2.1.3.0");
  const Case cases[] = {
      {"cycle",
       {single("P", "", "Q"), single("Q", "", "P")},
       v,
       {},
       "Circular dependency found\n",
       "Circular dependency found\n"},
      {"unknown prerequisite",
       {single("P", "", "NOPE")},
       v,
       {},
       "Patch 'P' has dependent patch 'NOPE' which cannot be found in configuration\n",
       ""},
      {"product properties",
       {single("P", "")},
       "{\"_value\":12}",
       {},
       "Vorq (patch agent): Unexpected parsing issue.\njson: cannot decode number into field "
       "_value of type string\n",
       "Unexpected parsing issue.\njson: cannot decode number into field _value of type string\n"},
      {"root",
       {single("P", "")},
       v,
       {"FAKE_WHOAMI=root"},
       "Vorq (patch agent): Do not run as root.\n",
       "ERROR: Do not run as root.\n"},
  };
  for (const Case& c : cases) {
    writeModel(c.patches, c.productVersion);
    for (const std::string program : {"vorq-patch-agent", "apply"}) {
      const std::string name = program + ", " + c.name;
      const std::string& error = program == "apply" ? c.applyError : c.agentError;
      if (error.empty()) continue;
      // The log is removed before each run, so the search below finds this run's error and not one
      // left over from an earlier case.
      fs::remove(work / logOf(program));
      Outcome outcome = run(program, {}, c.env);
      EXPECT_EQ(outcome.status, 255) << name;
      EXPECT_EQ(outcome.err, error) << name;
      // Only the first line of the error is searched for, and it must be absent from stdout, so
      // the error goes to stderr alone.
      EXPECT_EQ(outcome.out.find(error.substr(0, error.find('\n'))), std::string::npos)
          << name << ": stdout as before";
      // The whole stderr text must appear in the log unchanged, together with the 255 exit and the
      // missing output.json checked around it.
      EXPECT_NE(ReadText(work / logOf(program)).find(outcome.err), std::string::npos)
          << name << ": logged as before";
      EXPECT_FALSE(fs::exists(work / "output.json")) << name;
    }
  }
}

// The agent makes its directory straight in /tmp, among those of every other process. Started with
// a group of its own, the directories it leaves there are told apart by their group.
TEST_F(Invocation, NoAgentInvocationLeavesAnEmptyTemporaryDirectory) {
  // Adding the pid gives each concurrently running test process its own group; pid 1234, for
  // instance, gives 1073743058.
  const gid_t group = 0x40000000 + static_cast<gid_t>(::getpid());
  const std::vector<std::string> asGroup = {"-group", std::to_string(group)};
  writeModel({single("A", "present")});
  struct Case {
    std::vector<std::string> args, env;
    std::string failOn;
  };
  const Case cases[] = {
      {{"--help"}},
      {{"help", "check"}},
      {{"completion", "bash"}},
      {{"introspect", "-d", kDomain.string()}},
      {{"check", "-d", kDomain.string()}},
      {{"extra"}},
      {{}, {"FAKE_WHOAMI=root"}},
      {{}, {}, "lsinventory"},
      {{}},
  };
  for (const Case& c : cases) {
    const std::string name =
        ::testing::PrintToString(c.args) + ::testing::PrintToString(c.env) + c.failOn;
    home.FailOn(c.failOn);
    // Exit status 125 from the launcher is taken to mean that the group could not be set, and
    // GTEST_SKIP then ends the whole test.
    if (launch(asGroup, "vorq-patch-agent", c.args, c.env).status == 125)
      GTEST_SKIP() << "only root takes a group";
    const std::vector<fs::path> left = tmpEntriesOfGroup(group);
    EXPECT_EQ(left, std::vector<fs::path>{}) << name;
    // Leftovers are removed so that one failing case does not also fail every case after it.
    for (const fs::path& entry : left) fs::remove_all(entry);
  }
  // Only the last case, with no words and no failure, runs to completion and applies A.
  EXPECT_EQ(home.Inventory(), std::vector<std::string>{"A"}) << "the last run applied the patch";

  // A run that fails after unzipping keeps its directory for diagnosis. That this one is found
  // shows the group tells the agent's directories apart.
  home.SetInventory({});
  home.FailOn("apply");
  EXPECT_EQ(launch(asGroup, "vorq-patch-agent").status, 255);
  const std::vector<fs::path> kept = tmpEntriesOfGroup(group);
  // Exactly one directory must remain, and it must hold A's unzipped inventory, which shows that
  // the group check really finds the agent's directories.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(fs::exists(kept[0] / "A" / "etc" / "config" / "inventory.xml"));
  fs::remove_all(kept[0]);
}

TEST_F(Invocation, ApplyKeepsItsUnzipDirectoryOnlyWhenItHoldsSomething) {
  writeModel({single("OLD", "absent"), single("A", "present")});
  home.SetInventory({"OLD"});
  // The failed rollback of OLD comes before A is unzipped, so the first run must leave tmp empty.
  home.FailOn("rollback");
  EXPECT_EQ(run("apply").status, 255);
  EXPECT_TRUE(fs::is_empty(tmp)) << "the run failed before it unzipped anything";
  home.FailOn("apply");
  EXPECT_EQ(run("apply").status, 255);
  // Once apply of A fails after unzipping, tmp must hold exactly one entry, and that entry must
  // contain A's unzipped inventory.
  ASSERT_EQ(std::distance(fs::directory_iterator(tmp), fs::directory_iterator()), 1);
  EXPECT_TRUE(
      fs::exists(fs::directory_iterator(tmp)->path() / "A" / "etc" / "config" / "inventory.xml"));
}

}  // namespace
}  // namespace e2e
