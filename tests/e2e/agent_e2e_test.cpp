// The patch agent run as a user runs it: the built program in a working directory with fc.json,
// against a temporary Oracle home whose OPatch is the fake one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "tests/e2e/harness.h"

namespace e2e {
namespace {

// Replaces every occurrence. The search resumes after the inserted text, so a replacement that
// contains `from` is never rescanned. The test below uses it to turn the description's <A> & into
// the escapes that the written output uses.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Fixture over PatchRunDirs, whose scratch, work, archives and home are used below; domain is a
// fresh path under scratch that the tests fill with server directories.
class AgentTest : public ::testing::Test, protected PatchRunDirs {
 protected:
  AgentTest() : PatchRunDirs("agent") {}
  fs::path domain = scratch.path() / "domain";

  std::string archive(const std::string& id) { return (archives / (id + ".zip")).string(); }

  // Builds a patch entry whose archive comes from PatchArchive; tests change named fields such as
  // clearTmp or description on the copy afterwards.
  PatchJson single(const std::string& id, const std::string& ensure, const std::string& prereqs = "") {
    return {id, ensure, prereqs, PatchArchive(id), "", "", "", "false", ""};
  }

  // Writes fc.json with one Fusion Middleware template, a domain, four server names, a product
  // whose properties are a bare number, and weblogic and soa products that share the fake home and
  // version. extraNodeTemplates is spliced in just before the soa entry, so it must end with a
  // comma.
  void writeModel(const std::string& version, const std::string& weblogicPatches, const std::string& soaPatches,
                  const std::string& extraNodeTemplates = "") {
    std::string h = home.path().string();
    WriteText(work / "fc.json",
              "{\"data\":{\"nodeTemplates\":{"
              "\"zqj.wls.Fmw-1\":{\"id\":\"zqj.wls.Fmw-1\",\"name\":\"Fusion Middleware\",\"type\":\"zqj.wls.Fmw\","
              "\"properties\":{\"home\":" + vobj(h) + ",\"version\":" + vobj(version) + "},"
              "\"requirements\":{},\"capabilities\":{}},"
              "\"zqj.wls.Domain-1\":{\"id\":\"zqj.wls.Domain-1\",\"name\":\"domain\",\"type\":\"zqj.wls.Domain\","
              "\"properties\":{\"domainAserverHome\":" + vobj(domain.string()) +
              ",\"domainMserverHome\":" + vobj(domain.string()) + "}},"
              "\"zqj.wls.AdminServer-1\":{\"properties\":{\"name\":" + vobj("AdminServer") + "}},"
              "\"zqj.wls.ManagedServer-1\":{\"properties\":{\"name\":" + vobj("ms1") + "}},"
              "\"zqj.wls.ManagedServer-2\":{\"properties\":{\"name\":" + vobj("ms2") + "}},"
              "\"zqj.wls.ManagedServer-4\":{\"properties\":{\"name\":" + vobj("ms4") + "}},"
              "\"zqj.def.Product-java\":{\"id\":\"zqj.def.Product-java\",\"type\":\"zqj.def.Product\",\"properties\":7},"
              "\"zqj.def.Product-weblogic\":{\"id\":\"zqj.def.Product-weblogic\",\"name\":\"weblogic\","
              "\"type\":\"zqj.def.Product\",\"properties\":{\"home\":" + vobj(h) + ",\"version\":" + vobj(version) +
              ",\"patch\":" + weblogicPatches + "}}," + extraNodeTemplates +
              "\"zqj.def.Product-soa\":{\"id\":\"zqj.def.Product-soa\",\"name\":\"soa\",\"type\":\"zqj.def.Product\","
              "\"properties\":{\"home\":" + vobj(h) + ",\"version\":" + vobj(version) + ",\"patch\":" + soaPatches +
              "}}}}}");
  }

  // Runs the built agent in work with the given arguments and extra environment entries.
  Outcome agent(const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {}) {
    return RunProgram(Program("vorq-patch-agent"), args, work, env);
  }

  std::string log() { return ReadText(work / "logs" / "patch.log"); }
};

// The run's temporary directory, as the unzip announces it.
std::string tempDirOf(const std::string& out) {
  std::smatch match;
  // Captures the path after the two spaces that follow "successfully in", but only when it lies
  // under /tmp; without a match the result is empty and the caller's assertion fails.
  std::regex unzipped("Unzipped patch .* successfully in  (/tmp/[^\\n]+)\\n");
  return std::regex_search(out, match, unzipped) ? match[1].str() : "";
}

TEST_F(AgentTest, CompleteRunOnATwelveHomeAndASecondRunChangesNothing) {
  // Before the run, OLD, RE and KEEP are installed. The run must remove OLD, roll back and reapply
  // RE, leave KEEP alone, and apply A, B, C and the bundle.
  home.SetInventory({"OLD", "RE", "KEEP"});
  // C names B and B names A, so A is applied before B and B before C; B's ensure is blank.
  PatchJson c = single("C", "present", "B"), b = single("B", "", "A"), a = single("A", "present");
  a.clearTmp = "true";
  b.clearCache = "TRUE";
  b.description = "needs <A> & more";
  PatchJson old = single("OLD", "absent"), re = single("RE", "reapplied"), keep = single("KEEP", "present");
  // The OPatch upgrade inside the bundle: a zip holding an installer jar that is no real jar, so
  // the java run fails, which is reported and ignored.
  MakeZip(archives / "upgrade.zip", {{"opatch_generic.jar", "not a jar"}});
  // The bundle archive holds the patch list that napply reads, a rollback list and the nested
  // upgrade zip, all under spb_dir, which the spb entry also names.
  MakeZip(archive("SPB1"), {{"spb_dir/binary_patches/linux64_patchlist.txt", "/x/SPB1\n/x/SPB1-inner\n"},
                            {"spb_dir/binary_patches/rollback_patchlist.txt", "SPB1\nSPB1-inner\n"},
                            {"spb_dir/tools/opatch/generic/opatch_generic.zip", ReadText(archives / "upgrade.zip")}});
  PatchJson spb{"SPB1", "present", "", archive("SPB1"), "", "", "spb_dir", "true", "true"};
  writeModel("12.2.1.3.0", patchList({old, re, keep, spb}), patchList({c, b, a}));
  // Stale files in every server's tmp and cache make the clean-up visible; those of ms4 are
  // expected to remain.
  for (const char* server : {"AdminServer", "ms1", "ms2", "ms4"}) {
    WriteText(domain / "servers" / server / "tmp" / "t.lok", "x");
    WriteText(domain / "servers" / server / "cache" / "sub" / "c", "x");
  }

  Outcome first = agent();
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  const std::string t = tempDirOf(first.out);
  ASSERT_FALSE(t.empty()) << first.out;
  // Each recorded call is its working directory, the ORACLE_HOME it saw and its arguments,
  // separated by tabs. The inventory is read first with ORACLE_HOME empty, both rollbacks come
  // before any apply, and the bundle's napply runs from its binary_patches directory between RE
  // and B.
  const std::string h = home.path().string(), w = fs::canonical(work).string();
  EXPECT_EQ(home.Calls(),
            (std::vector<std::string>{
                w + "\tORACLE_HOME=\tlsinventory",
                w + "\tORACLE_HOME=" + h + "\trollback\t-id\tRE\t-silent",
                w + "\tORACLE_HOME=" + h + "\trollback\t-id\tOLD\t-silent",
                w + "\tORACLE_HOME=" + h + "\tapply\t-silent\t" + t + "/A",
                w + "\tORACLE_HOME=" + h + "\tapply\t-silent\t" + t + "/RE",
                t + "/spb_dir/binary_patches\tORACLE_HOME=" + h + "\tnapply\t-silent\t-oh\t" + h +
                    "\t-phBaseFile\t" + t + "/spb_dir/binary_patches/linux64_patchlist.txt",
                w + "\tORACLE_HOME=" + h + "\tapply\t-silent\t" + t + "/B",
                w + "\tORACLE_HOME=" + h + "\tapply\t-silent\t" + t + "/C"}));
  // RE now follows A because it was rolled back and applied again, and the bundle added both of
  // its SPB1 ids.
  EXPECT_EQ(home.Inventory(), (std::vector<std::string>{"KEEP", "A", "RE", "SPB1", "SPB1-inner", "B", "C"}));
  EXPECT_FALSE(fs::exists(t)) << "the temporary directory is removed after the last patch";

  // The OPatch self-upgrade's java failure is reported and ignored.
  EXPECT_NE(first.out.find("Vorq (patch agent): Non-zero exit status detected but has been ignored by Vorq.\n"),
            std::string::npos);
  EXPECT_NE(first.out.find("Vorq (patch agent): Executing command [ rm -f env.sh ]\n"), std::string::npos);

  // Clean-up: tmp after A for the admin server and managed servers 1 and 2, cache after B.
  for (const char* server : {"AdminServer", "ms1", "ms2"}) {
    EXPECT_TRUE(fs::is_empty(domain / "servers" / server / "tmp")) << server;
    EXPECT_TRUE(fs::is_empty(domain / "servers" / server / "cache")) << server;
  }
  EXPECT_FALSE(fs::is_empty(domain / "servers" / "ms4" / "tmp"));

  PatchJson reOut = re, aOut = a;
  std::string expected = "{\"data\":{\"nodeTemplates\":{\"zqj.wls.Fmw-1\":{\"id\":\"zqj.wls.Fmw-1\","
                         "\"name\":\"Fusion Middleware\",\"type\":\"zqj.wls.Fmw\",\"properties\":{\"home\":" +
                         vobj(h) + ",\"version\":" + vobj("12.2.1.3.0") + ",\"patch\":" +
                         replaceAll(patchList({c, b, a, old, re, spb}), "<A> &", "\\u003cA\\u003e \\u0026") +
                         "},\"requirements\":{},\"capabilities\":{}}}}}";
  EXPECT_EQ(ReadText(work / "output.json"), expected);
  struct stat info {};
  ASSERT_EQ(::stat((work / "output.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);

  std::string text = log();
  // Each fragment must appear somewhere in the log; the order between fragments is not checked.
  for (const char* line : {"Vorq (patch agent): Performing introspection.\n",
                           "Vorq (patch agent): Creating runsheet - attempt 0\n",
                           "Vorq (patch agent): Need to add patch B as it is a dependency for C\n",
                           "Vorq (patch agent): Need to remove or reapply patch OLD\n",
                           "Vorq (patch agent): There is no more dependent patches to add to the runsheet, we are finished\n",
                           "Vorq (patch agent): Generated runsheet.\n&{{map[zqj.wls.Fmw-1:{zqj.wls.Fmw-1 Fusion Middleware",
                           "\nProcessing no dependency patch 'OLD'\n", "Vorq (patch agent):  Reverting RE.\n",
                           "Vorq (patch agent): Output from opatch napply is:\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;

  home.ClearCalls();
  Outcome second = agent();
  ASSERT_EQ(second.status, 0) << second.out;
  // The second run again rolls back and applies RE, which moves it to the end of the inventory;
  // everything else is left alone.
  EXPECT_EQ(home.Inventory(), (std::vector<std::string>{"KEEP", "A", "SPB1", "SPB1-inner", "B", "C", "RE"}));
  std::vector<std::string> calls = home.Calls();
  ASSERT_EQ(calls.size(), 3u) << "only the patch marked reapplied is touched again";
  EXPECT_NE(calls[1].find("rollback\t-id\tRE"), std::string::npos);
  EXPECT_NE(calls[2].find("apply\t-silent\t"), std::string::npos);
  // The whole text of the first run's log is still in the log, so the second run appended to it.
  EXPECT_NE(log().find(text), std::string::npos) << "the log is appended to";
}

TEST_F(AgentTest, HelpRunsNothing) {
  // Four spellings of help, one after --verbose; none of them may run whoami or create the logs
  // directory.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"help"}, {"--verbose", "--help"}}) {
    Outcome run = agent(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Usage: apply"), std::string::npos);
    EXPECT_EQ(run.out.find("whoami"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(work / "logs"));
  Outcome completion = agent({"completion", "bash"});
  EXPECT_EQ(completion.status, 0);
  EXPECT_NE(completion.out.find("complete -F"), std::string::npos);
  EXPECT_EQ(agent({"--help"}).out.find("eyJ"), std::string::npos) << "the built-in key is never shown";
}

TEST_F(AgentTest, CommandLineErrorsAreReportedTwiceWithStatus255) {
  // An unknown command puts a single line on stdout and the usage hint on stderr, and an unknown
  // flag puts the usage on stderr. -p with no value also fails, and none of these creates the logs
  // directory.
  Outcome extra = agent({"extra"});
  EXPECT_EQ(extra.status, 255);
  EXPECT_EQ(extra.out, "unknown command \"extra\" for \"apply\"\n");
  EXPECT_NE(extra.err.find("Run 'apply --help' for usage."), std::string::npos);
  Outcome bogus = agent({"--bogus"});
  EXPECT_EQ(bogus.status, 255);
  EXPECT_NE(bogus.out.find("--bogus"), std::string::npos);
  EXPECT_NE(bogus.err.find("Usage: apply"), std::string::npos);
  EXPECT_EQ(agent({"-p"}).status, 255);
  EXPECT_FALSE(fs::exists(work / "logs"));
}

TEST_F(AgentTest, RootIsRefusedButNotRootadmin) {
  // FAKE_WHOAMI sets what the fake whoami reports. root is refused after the whoami command is
  // announced, and the refusal is the only line in the log.
  Outcome root = agent({}, {"FAKE_WHOAMI=root"});
  EXPECT_EQ(root.status, 255);
  EXPECT_EQ(root.out, "Vorq (patch agent): Executing command [ /bin/sh -c whoami ]\n");
  EXPECT_EQ(log(), "Vorq (patch agent): Do not run as root.\n");
  // rootadmin is not refused, so the run gets as far as reading fc.json, which this test never
  // wrote.
  Outcome rootadmin = agent({}, {"FAKE_WHOAMI=rootadmin"});
  EXPECT_EQ(rootadmin.status, 255);
  EXPECT_NE(rootadmin.out.find("Error reading file: open fc.json: no such file or directory"), std::string::npos);
  // The log still holds only the first run's line: opening it again did not truncate it, and the
  // second run wrote nothing to it before failing.
  EXPECT_EQ(log(), "Vorq (patch agent): Do not run as root.\n") << "appended, never truncated";
}

TEST_F(AgentTest, BadPlatformModelsEndWithTheirMessage) {
  struct Case {
    std::string fc, message;
  };
  // Empty text, a cut-off document and requirements given as an array all fail as a model. {} and
  // a numeric home get past that step but fail on the product properties of the Fusion Middleware
  // template.
  const Case cases[] = {
      {"", "This was a problem parsing the platform model\n"},
      {"{\"data\":", "This was a problem parsing the platform model\n"},
      {"{\"data\":{\"nodeTemplates\":{\"x\":{\"requirements\":[]}}}}", "This was a problem parsing the platform model\n"},
      {"{}", "There was a problem parsing the product properties from node template zqj.wls.Fmw-1\n"},
      {"{\"data\":{\"nodeTemplates\":{\"zqj.wls.Fmw-1\":{\"properties\":{\"home\":{\"_value\":12}}}}}}",
       "There was a problem parsing the product properties from node template zqj.wls.Fmw-1\n"},
  };
  for (const Case& c : cases) {
    WriteText(work / "fc.json", c.fc);
    Outcome run = agent();
    EXPECT_EQ(run.status, 255) << c.fc;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.fc << "\n" << run.out;
    EXPECT_FALSE(fs::exists(work / "output.json")) << c.fc;
  }
}

TEST_F(AgentTest, HugeNumbersDeepValuesAndLatin1TextWhereNothingReadsThemDoNotStopTheRun) {
  PatchJson latin1 = single("A", "present");
  latin1.description = "Patch f\xfcr caf\xe9";
  // 9000 brackets open and close a deeply nested but legal array inside a template whose
  // properties the run does not read.
  const std::string deep = std::string(9000, '[') + std::string(9000, ']');
  // Overflowing numbers and a 400-digit integer sit next to it; the Latin-1 bytes in A's
  // description are not valid UTF-8.
  writeModel("12.2.1.3.0", patchList({latin1}), "[]",
             "\"zqj.wls.Cluster-1\":{\"type\":\"zqj.wls.Cluster\",\"properties\":{\"size\":1e999,\"n\":-1e400,"
             "\"digits\":" + std::string(400, '9') + ",\"deep\":" + deep + "}},");
  Outcome run = agent();
  EXPECT_EQ(run.status, 0) << run.out;
  // Each invalid byte is written back as U+FFFD, the three bytes EF BF BD.
  EXPECT_NE(ReadText(work / "output.json").find("\"description\":{\"_value\":\"Patch f\xEF\xBF\xBDr caf\xEF\xBF\xBD\"}"),
            std::string::npos);

  struct Case {
    std::string from, to, message;
  };
  const std::string fmwHome = "\"properties\":{\"home\":" + vobj(home.path().string());
  // 120000 levels go past the 10000-level limit named in the message, and 1e999 in the home's
  // _value cannot be read as a string. Both must stop the run before output.json exists.
  const Case refused[] = {
      {deep, std::string(120000, '[') + std::string(120000, ']'),
       "This was a problem parsing the platform model\nJSON nested deeper than 10000 levels\n"},
      {fmwHome, "\"properties\":{\"home\":{\"_value\":1e999}",
       "There was a problem parsing the product properties from node template zqj.wls.Fmw-1\n"
       "json: cannot decode number into field _value of type string\n"},
  };
  const std::string model = ReadText(work / "fc.json");
  for (const Case& c : refused) {
    // Removing output.json first means that, if it is absent after the run, this run wrote
    // nothing.
    fs::remove(work / "output.json");
    std::string changed = model;
    changed.replace(changed.find(c.from), c.from.size(), c.to);
    WriteText(work / "fc.json", changed);
    run = agent();
    EXPECT_EQ(run.status, 255) << c.message;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out.substr(0, 2000);
    EXPECT_FALSE(fs::exists(work / "output.json"));
  }
}

TEST_F(AgentTest, OrderingErrorsStopBeforeAnyToolChangesAnything) {
  // Y must stay and names X, which is to be removed; the run stops after reading the inventory and
  // changes nothing.
  writeModel("12.2.1.3.0", patchList({single("X", "absent")}), patchList({single("Y", "present", "X")}));
  home.SetInventory({"X"});
  Outcome removed = agent();
  EXPECT_EQ(removed.status, 255);
  EXPECT_EQ(home.Calls().size(), 1u) << "only the inventory was read";
  EXPECT_FALSE(fs::exists(work / "output.json"));
  EXPECT_NE(log().find("\nPatch 'Y' has dependent patch 'X' which is configured to be removed\n"), std::string::npos);

  home.ClearCalls();
  // P and Q name each other, which is a cycle, and again only the inventory is read.
  writeModel("12.2.1.3.0", patchList({single("P", "", "Q")}), patchList({single("Q", "", "P")}));
  EXPECT_EQ(agent().status, 255);
  EXPECT_EQ(home.Calls().size(), 1u);
  EXPECT_NE(log().find("Circular dependency found"), std::string::npos);
}

TEST_F(AgentTest, UnsupportedVersionWritesAnEmptyRunsheet) {
  writeModel("10.3.6", patchList({single("A", "present")}), "[]");
  // Version 10.3.6 is not handled, so the run writes a model with no node templates and calls no
  // tool; the extra flags are accepted.
  Outcome run = agent({"-v", "--debug", "-H", "example.org", "-p", "8443", "-k", "secret"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ReadText(work / "output.json"), "{\"data\":{\"nodeTemplates\":{}}}");
  EXPECT_TRUE(home.Calls().empty());
}

TEST_F(AgentTest, FailingToolEndsTheRunWithItsReport) {
  writeModel("12.2.1.3.0", patchList({single("A", "present")}), "[]");
  // The fake's apply exits with status 73, which the agent reports before ending with 255.
  home.FailOn("apply");
  Outcome run = agent();
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.out.find("Vorq (patch agent): Error returned from Oracle command line interface.\nexit status 73\n"),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(fs::exists(work / "output.json"));
}

TEST_F(AgentTest, UnsafeIdsAreRefusedBeforeAnyChange) {
  PatchJson escape = single("A", "present");
  // A subPath that climbs out with .. is refused after the inventory read and before any change.
  escape.subPath = "../../etc";
  writeModel("12.2.1.3.0", patchList({escape}), "[]");
  Outcome run = agent();
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.out.find("Refusing to change anything: subPath \"../../etc\""), std::string::npos) << run.out;
  EXPECT_EQ(home.Calls().size(), 1u);
}

// Every value below reached a system call cut short at its NUL: the domain was emptied in place
// of a server's tmp directory, the admin server's directory with its boot identity, touch ran as
// OPatch, another archive was unzipped.
TEST_F(AgentTest, NulInAPathOrNameIsRefusedBeforeAnyToolRunsOrAnythingIsDeleted) {
  const std::string d = domain.string(), h = home.path().string();
  WriteText(domain / "config" / "config.xml", "<domain/>");
  WriteText(domain / "servers" / "AdminServer" / "security" / "boot.properties", "secret");
  WriteText(domain / "servers" / "AdminServer" / "tmp" / "t.lok", "x");
  PatchJson clearing = single("A", "present");
  clearing.clearTmp = "true";
  PatchJson junkArchive = single("B", "present");
  junkArchive.file = archive("x") + "\\u0000junk";
  struct Case {
    PatchJson patch;
    std::string from, to, message;
    size_t opatchCalls;
  };
  // Each case writes a NUL into one value. opatchCalls is 1 where the inventory is still read and
  // 0 where the home itself is refused before OPatch runs. The home case changes only the first
  // home in the model, the Fusion Middleware one.
  const Case cases[] = {
      {clearing, "\"domainAserverHome\":" + vobj(d), "\"domainAserverHome\":" + vobj(d + "\\u0000"),
       "admin server domain home \"" + d + "\\u0000\"", 1},
      {clearing, vobj("AdminServer"), vobj("AdminServer\\u0000"), "server name \"AdminServer\\u0000\"", 1},
      {junkArchive, "", "", "patch file \"" + archive("x") + "\\u0000junk\"", 1},
      {clearing, vobj(h), vobj("/usr/bin/touch\\u0000"), "home \"/usr/bin/touch\\u0000\"", 0},
  };
  for (const Case& c : cases) {
    home.ClearCalls();
    writeModel("12.2.1.3.0", patchList({c.patch}), "[]");
    std::string fc = ReadText(work / "fc.json");
    // fc.replace edits fc in place; the archive case has no text to replace and keeps the model as
    // written.
    if (!c.from.empty()) WriteText(work / "fc.json", fc.replace(fc.find(c.from), c.from.size(), c.to));
    Outcome run = agent();
    EXPECT_EQ(run.status, 255) << c.message;
    EXPECT_NE(run.out.find("Vorq (patch agent): Refusing to change anything: " + c.message + " is unsafe"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(home.Calls().size(), c.opatchCalls) << c.message;
    EXPECT_TRUE(home.Inventory().empty()) << c.message;
    EXPECT_FALSE(fs::exists(work / "output.json")) << c.message;
    // Had touch run in place of OPatch, the inventory command would have created a file named
    // lsinventory in the working directory.
    EXPECT_FALSE(fs::exists(work / "lsinventory")) << "touch ran in place of OPatch";
    // The domain config, the boot identity and a server's tmp file must all survive every case.
    EXPECT_TRUE(fs::exists(domain / "config" / "config.xml")) << c.message;
    EXPECT_TRUE(fs::exists(domain / "servers" / "AdminServer" / "security" / "boot.properties")) << c.message;
    EXPECT_TRUE(fs::exists(domain / "servers" / "AdminServer" / "tmp" / "t.lok")) << c.message;
  }
}

TEST_F(AgentTest, ToolsGetOnlyTheStandardDescriptors) {
  writeModel("12.2.1.3.0", patchList({single("A", "present")}), "[]");
  Outcome run = agent();
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(home.Calls().size(), 2u);
  // The descriptors file left by the fake OPatch must list exactly 0 to 3.
  EXPECT_EQ(ReadText(home.path() / "OPatch" / "descriptors"), "0\n1\n2\n3\n");
}

TEST_F(AgentTest, OpatchElevenInventoryAndEmptyHome) {
  // With the OPatch 11 inventory style, A is already present and only B is applied.
  home.SetStyle("11");
  home.SetInventory({"A"});
  writeModel("12.2.1.3.0", patchList({single("A", "present"), single("B", "present")}), "[]");
  EXPECT_EQ(agent().status, 0);
  EXPECT_EQ(home.Inventory(), (std::vector<std::string>{"A", "B"}));
}

}  // namespace
}  // namespace e2e
