// The SPARC edition `apply` run as a user runs it: the built program in a working directory with
// fc.json, against temporary Oracle homes whose OPatch and Smart Update are the fake ones.
#include <gtest/gtest.h>

#include <regex>

#include "tests/e2e/harness.h"
#include "tests/e2e/smart_update.h"

namespace e2e {
namespace {

// Each test gets a fake OPatch home (home), a working directory (work), a temp parent (tmp), an
// archive folder (archives) and scratch space, all from PatchRunDirs.
class SparcTest : public ::testing::Test, protected PatchRunDirs {
 protected:
  SparcTest() : PatchRunDirs("sparc") {}

  // The extra values fill keys the SPARC edition reads past. "d <id>" is the description that the
  // verbose log shows as {d A}.
  PatchJson single(const std::string& id, const std::string& ensure,
                   const std::string& prereqs = "") {
    // Keys the SPARC edition does not know are read past.
    return {id, ensure, prereqs, PatchArchive(id), "TRUE", "", "sub", "true", "true", "d " + id};
  }

  std::string fmwEntry(const fs::path& fmwHome, const std::string& version) {
    return "\"zqj.wls.Fmw-1\":{\"id\":\"zqj.wls.Fmw-1\",\"name\":\"Fusion Middleware\","
           "\"type\":\"zqj.wls.Fmw\",\"properties\":{\"home\":" +
           vobj(fmwHome.string()) + ",\"version\":" + vobj(version) + "}}";
  }

  static std::string product(const std::string& name, const fs::path& productHome,
                             const std::vector<PatchJson>& patches) {
    const std::string id = "zqj.def.Product-" + name;
    return "\"" + id + "\":{\"id\":\"" + id + "\",\"name\":\"" + name +
           "\",\"type\":\"zqj.def.Product\",\"properties\":{\"home\":" +
           vobj(productHome.string()) + ",\"version\":" + vobj("12.2.1.3.0") +
           ",\"patch\":" + patchList(patches) + "}}";
  }

  // The java template's properties is a bare number, so every run must read past a value of the
  // wrong shape. The huge-numbers test swaps this value out.
  void writeModel(const std::string& version, const std::vector<PatchJson>& patches) {
    WriteText(work / "fc.json", "{\"data\":{\"nodeTemplates\":{" + fmwEntry(home.path(), version) +
                                    ",\"zqj.def.Product-java\":{\"id\":\"zqj.def.Product-java\","
                                    "\"type\":\"zqj.def.Product\",\"properties\":7}," +
                                    product("soa", home.path(), patches) + "}}}");
  }

  // The caller's arguments follow the prepended flag. The empty -temp-directory= case shows that
  // the later value takes effect.
  Outcome apply(std::vector<std::string> args = {}, const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), "-temp-directory=" + tmp.string());
    return RunProgram(Program("apply"), args, work, env);
  }

  std::string log() { return ReadText(work / "patch.log"); }
  // One expected OPatch call line: canonical working directory, then the ORACLE_HOME the tool saw,
  // then the arguments. call("\tlsinventory") means ORACLE_HOME was empty.
  std::string call(const std::string& rest) {
    return fs::canonical(work).string() + "\tORACLE_HOME=" + rest;
  }
};

// The private directory of the run, as OPatch was told to apply from it.
std::string unzipDirOf(const std::vector<std::string>& calls) {
  // The capture is everything before the last slash of the apply argument. For example,
  // "<tmp>/apply-x/A" gives "<tmp>/apply-x". With no apply call the result is "".
  std::smatch match;
  for (const std::string& line : calls)
    if (std::regex_search(line, match, std::regex("\tapply\t-silent\t(.*)/[^/]+$")))
      return match[1].str();
  return "";
}

// B is applied although its ensure is empty, because C needs it. GONE is not installed, so nothing
// is rolled back for it. KEEP is already present and is left alone.
TEST_F(SparcTest, CompleteRunOnATwelveHome) {
  home.SetInventory({"OLD", "RE", "KEEP"});
  std::vector<PatchJson> patches = {single("C", "present", "B"), single("B", "", "A"),
                                    single("A", "present"),      single("OLD", "absent"),
                                    single("RE", "reapplied"),   single("KEEP", "present"),
                                    single("GONE", "absent")};
  writeModel("12.2.1.3.0", patches);

  // lsinventory sees the inherited ORACLE_HOME, while the rollback and apply calls see the home
  // itself.
  Outcome run = apply({}, {"ORACLE_HOME=/inherited"});
  ASSERT_EQ(run.status, 0) << run.out << run.err << log();
  const std::vector<std::string> calls = home.Calls();
  const std::string t = unzipDirOf(calls), h = home.path().string();
  EXPECT_EQ(fs::path(t).parent_path(), fs::canonical(tmp)) << "a directory of the run's own";
  EXPECT_EQ(calls, (std::vector<std::string>{
                       call("/inherited\tlsinventory"),
                       call(h + "\trollback\t-id\tRE\t-silent"),
                       call(h + "\trollback\t-id\tOLD\t-silent"),
                       call(h + "\tapply\t-silent\t" + t + "/A"),
                       call(h + "\tapply\t-silent\t" + t + "/RE"),
                       call(h + "\tapply\t-silent\t" + t + "/B"),
                       call(h + "\tapply\t-silent\t" + t + "/C"),
                   }));
  // KEEP keeps its place first; the new and reapplied patches follow in apply order.
  EXPECT_EQ(home.Inventory(), (std::vector<std::string>{"KEEP", "A", "RE", "B", "C"}));
  EXPECT_TRUE(fs::is_empty(tmp)) << "the private directory is removed after the run";

  // No announcement; the environment entry is shown without a line break; unzip lists its files.
  EXPECT_EQ(run.out.find("Executing command"), std::string::npos);
  // The environment entry and OPatch's first output line are checked as one run-on string.
  EXPECT_NE(run.out.find("Setting ORACLE_HOME=" + h + "Oracle Interim Patch Installer"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(": " + t + "/A/etc/config/inventory.xml"), std::string::npos) << run.out;

  // Steps after introspection are written with a leading space.
  EXPECT_EQ(log(),
            "Performing introspection.\n Reverting RE.\n Reverting OLD.\n Applying A.\n"
            " Applying RE.\n Applying B.\n Applying C.\n");
  // The patches in the order selected, with their five keys.
  EXPECT_EQ(ReadText(work / "output.json"),
            "{\"data\":{\"nodeTemplates\":{\"zqj.wls.Fmw-1\":{\"id\":\"zqj.wls.Fmw-1\","
            "\"name\":\"Fusion Middleware\",\"type\":\"zqj.wls.Fmw\",\"properties\":{\"home\":" +
                vobj(h) + ",\"version\":" + vobj("12.2.1.3.0") + ",\"patch\":" +
                patchList({patches[0], patches[1], patches[2], patches[3], patches[4]}, true) +
                "},\"requirements\":{},\"capabilities\":{}}}}}");

  // The inventory now already matches, so only RE is redone: lsinventory, one rollback and one
  // apply make three calls.
  home.ClearCalls();
  ASSERT_EQ(apply().status, 0);
  EXPECT_EQ(home.Calls().size(), 3u) << "only the patch marked reapplied is touched again";
}

TEST_F(SparcTest, VerboseWritesTheDetails) {
  writeModel("12.2.1.3.0", {single("A", "present")});
  // Verbose mode prints output.json to stdout between line breaks and writes the runsheet dump to
  // the log.
  Outcome run = apply({"-v"});
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string output = ReadText(work / "output.json");
  for (const std::string& line :
       {"Checking for patches applied at " + home.path().string() + "\n",
        std::string("Output from OPatch is Oracle Interim Patch Installer"), "\n" + output + "\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  const std::string text = log();
  for (const std::string& line :
       {"Performing introspection.\nChecking for patch A\nNeed to add patch A\n"
        "Catalog patches = 1\nAdded node template zqj.wls.Fmw-1\nGenerated runsheet.\n"
        "&{{map[zqj.wls.Fmw-1:{zqj.wls.Fmw-1 Fusion Middleware zqj.wls.Fmw {{" +
            home.path().string() + "} {12.2.1.3.0} [{{A} {" + (archives / "A.zip").string() +
            "} {d A} {} {present}}]} {} {}}]}}\n",
        " Applying A.\nPerforming unzip of " + (archives / "A.zip").string() +
            " \nApplying patch A \nCleaning up after patch A \n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// The run still writes output.json with the planned patch, while OPatch only lists the inventory
// and no unzip directory is left.
TEST_F(SparcTest, DryRunReadsTheInventoryAndChangesNothing) {
  home.SetInventory({"OLD"});
  writeModel("12.2.1.3.0", {single("OLD", "absent"), single("NEW", "present")});
  Outcome run = apply({"--dry-run"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(home.Calls(), (std::vector<std::string>{call("\tlsinventory")}));
  EXPECT_EQ(home.Inventory(), (std::vector<std::string>{"OLD"}));
  EXPECT_TRUE(fs::is_empty(tmp));
  // Standard error holds only a single timestamped line.
  EXPECT_TRUE(std::regex_match(
      run.err, std::regex("\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d Performing dry run\\.\n")))
      << run.err;
  EXPECT_EQ(log(),
            "Performing introspection.\n Reverting OLD.\n Applying NEW.\nDry run complete.\n");
  EXPECT_NE(ReadText(work / "output.json").find("\"vorqId\":{\"_value\":\"NEW\"}"),
            std::string::npos);
}

// The usage goes to stderr with status 2 for -h too. An unknown flag prints its message before the
// usage.
TEST_F(SparcTest, HelpAndFlagErrorsShowTheUsageWithStatusTwo) {
  const std::string usage = "Usage of " + Program("apply").string() +
                            ":\n"
                            "  -dry-run=false: Perform a dry run\n"
                            "  -t=false: Write output.json to temp directory\n"
                            "  -temp-directory=\"/tmp\": Temp directory\n"
                            "  -v=false: Run in verbose mode\n";
  Outcome help = RunProgram(Program("apply"), {"-h"}, work);
  EXPECT_EQ(help.status, 2);
  EXPECT_EQ(help.err, usage);
  EXPECT_EQ(help.out, "");
  Outcome bogus = RunProgram(Program("apply"), {"-x"}, work);
  EXPECT_EQ(bogus.status, 2);
  EXPECT_EQ(bogus.err, "flag provided but not defined: -x\n" + usage);
  // Flags are parsed before the log is opened, so a rejected command line leaves no patch.log.
  EXPECT_FALSE(fs::exists(work / "patch.log"));
}

// FAKE_WHOAMI sets the user name the run sees. "rootadmin" is not root, so that run goes on and
// fails on the missing fc.json.
TEST_F(SparcTest, OnlyRootIsRefused) {
  Outcome root = apply({}, {"FAKE_WHOAMI=root"});
  EXPECT_EQ(root.status, 255);
  EXPECT_EQ(root.out, "");
  EXPECT_EQ(log(), "ERROR: Do not run as root.\n");
  Outcome rootadmin = apply({}, {"FAKE_WHOAMI=rootadmin"});
  EXPECT_EQ(rootadmin.status, 255);
  EXPECT_EQ(rootadmin.out, "Error reading file: open fc.json: no such file or directory");
  // The second run adds no line, and the first run's line survives, so opening the log does not
  // truncate it.
  EXPECT_EQ(log(), "ERROR: Do not run as root.\n") << "appended, never truncated";
}

// Each case is refused after the inventory is read and before any rollback. The list covers an
// ensure in the wrong case, an id with a slash, an archive starting with "-" and an empty temp
// directory.
TEST_F(SparcTest, UnsafeValuesAndUnknownStatesAreRefusedBeforeAnyChange) {
  struct Case {
    std::vector<PatchJson> patches;
    std::vector<std::string> args;
    std::string message;
  };
  PatchJson noArchive = single("A", "present");
  noArchive.file = "-d";
  const Case cases[] = {
      {{single("OLD", "absent"), single("A", "Absent")},
       {},
       "Refusing to change anything: patch \"A\" of node template zqj.def.Product-soa has ensure "
       "\"Absent\"; it must be present, absent, reapplied or empty\n"},
      {{single("OLD", "absent"), single("../x", "present")},
       {},
       "Refusing to change anything: patch id \"../x\" is unsafe (it contains \"/\")\n"},
      {{single("OLD", "absent"), noArchive},
       {},
       "Refusing to change anything: patch file \"-d\" is unsafe (it begins with \"-\")\n"},
      {{single("OLD", "absent")},
       {"-temp-directory="},
       "Refusing to change anything: temporary directory \"\" is unsafe (it is empty)\n"},
  };
  // The inventory and call log are reset so that each case starts from OLD alone.
  for (const Case& c : cases) {
    home.SetInventory({"OLD"});
    home.ClearCalls();
    writeModel("12.2.1.3.0", c.patches);
    Outcome run = apply(c.args);
    EXPECT_EQ(run.status, 255) << c.message;
    EXPECT_EQ(run.out, c.message);
    // Only the lsinventory call may appear, which places the checks after introspection.
    EXPECT_EQ(home.Calls(), (std::vector<std::string>{call("\tlsinventory")})) << c.message;
    EXPECT_FALSE(fs::exists(work / "output.json"));
  }
}

// P and Q each need the other. Only the inventory call happens before the cycle is reported.
TEST_F(SparcTest, CycleAndFailingToolEndTheRunWithoutOutput) {
  writeModel("12.2.1.3.0", {single("P", "", "Q"), single("Q", "", "P")});
  EXPECT_EQ(apply().status, 255);
  EXPECT_EQ(home.Calls().size(), 1u);
  EXPECT_NE(log().find("\nCircular dependency found\n"), std::string::npos);

  writeModel("12.2.1.3.0", {single("A", "present")});
  // The fake OPatch fails its apply call. The run ends with the tool's exit status and writes no
  // output.json.
  home.FailOn("apply");
  Outcome run = apply();
  EXPECT_EQ(run.status, 255);
  EXPECT_TRUE(
      run.out.ends_with("Error returned from Oracle command line interface.\nexit status 73\n"))
      << run.out;
  EXPECT_FALSE(fs::exists(work / "output.json"));
}

// 1e999 overflows a double, the 400-digit integer fits no integer type, and the nesting is 9000
// deep. None of these values are read, so none may stop the run.
TEST_F(SparcTest, HugeNumbersDeepValuesAndLatin1TextWhereNothingReadsThemDoNotStopTheRun) {
  PatchJson latin1 = single("A", "present");
  latin1.description = "Patch f\xfcr caf\xe9";
  writeModel("12.2.1.3.0", {latin1});
  std::string model = ReadText(work / "fc.json");
  const std::string unread = "\"properties\":7";
  model.replace(model.find(unread), unread.size(),
                "\"properties\":{\"size\":1e999,\"digits\":" + std::string(400, '9') +
                    ",\"deep\":" + std::string(9000, '[') + std::string(9000, ']') + "}");
  WriteText(work / "fc.json", model);
  Outcome run = apply();
  EXPECT_EQ(run.status, 0) << run.out;
  // Each description byte that is not UTF-8 comes out as U+FFFD in output.json.
  EXPECT_NE(ReadText(work / "output.json").find("Patch f\xEF\xBF\xBDr caf\xEF\xBF\xBD"), std::string::npos);
}

// No tool is called at all, not even lsinventory.
TEST_F(SparcTest, UnsupportedVersionWritesAnEmptyRunsheet) {
  writeModel("10.3.6", {single("A", "present")});
  Outcome run = apply();
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ReadText(work / "output.json"), "{\"data\":{\"nodeTemplates\":{}}}");
  EXPECT_TRUE(home.Calls().empty());
}

// The weblogic product's home lies inside the Fusion Middleware home and is patched through Smart
// Update. The soa product still goes to OPatch.
TEST_F(SparcTest, ElevenHomeSendsTheWeblogicProductToSmartUpdate) {
  SmartUpdateHome fmw{scratch.path() / "mw"};
  const fs::path wls = fmw.path() / "wlserver_10.3";
  fs::create_directories(wls);
  // The entry is the id with its bug number, in the form -view shows.
  fmw.SetInventory(wls, {"2LZX 9322540"});
  MakeSmartUpdateZip(archives / "WNEW.zip", "WNEW");
  PatchJson wnew{"WNEW", "present", "", (archives / "WNEW.zip").string()};
  // A patch to remove needs no archive, so its file is empty.
  PatchJson old{"2LZX", "absent", "", ""};
  WriteText(work / "fc.json", "{\"data\":{\"nodeTemplates\":{" + fmwEntry(fmw.path(), "11.1.1.7") +
                                  "," + product("weblogic", wls, {old, wnew}) + "," +
                                  product("soa", home.path(), {single("S", "present")}) + "}}}");
  Outcome run = apply();
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string bsu = fmw.BsuDir().string();
  // Smart Update is run with the view, remove and install steps in that order; install downloads
  // from the cache_dir the constructor made.
  EXPECT_EQ(fmw.Calls(), (std::vector<std::string>{
                             bsu + "\t-view\t-status=applied\t-verbose\t-prod_dir=" + wls.string(),
                             bsu + "\t-remove\t-patchlist=2LZX\t-prod_dir=" + wls.string(),
                             bsu + "\t-install\t-patch_download_dir=" + bsu +
                                 "/cache_dir\t-patchlist=WNEW\t-prod_dir=" + wls.string()}));
  EXPECT_EQ(fmw.Inventory(wls), (std::vector<std::string>{"WNEW"}));
  EXPECT_EQ(home.Inventory(), (std::vector<std::string>{"S"}));
  const std::string output = ReadText(work / "output.json");
  EXPECT_NE(output.find("\"zqj.def.Product-weblogic\":{\"id\":\"zqj.def.Product-weblogic\""),
            std::string::npos);
  EXPECT_NE(output.find("\"zqj.def.Product-soa\":{\"id\":\"zqj.def.Product-soa\""),
            std::string::npos);
  EXPECT_TRUE(fs::is_empty(tmp));
}

TEST_F(SparcTest, NulInAHomeOrArchiveIsRefusedBeforeAnyToolRuns) {
  PatchJson junkArchive = single("A", "present");
  junkArchive.file = (archives / "x.zip").string() + "\\u0000junk";
  const std::string fmwHome = "\"home\":" + vobj(home.path().string());
  struct Case {
    std::string from, to, message;
    size_t opatchCalls;
  };
  const Case cases[] = {
      {"", "", "patch file \"" + (archives / "x.zip").string() + "\\u0000junk\"", 1},
      {fmwHome, "\"home\":" + vobj("/usr/bin/touch\\u0000"), "home \"/usr/bin/touch\\u0000\"", 0},
  };
  for (const Case& c : cases) {
    home.ClearCalls();
    writeModel("12.2.1.3.0", {junkArchive});
    std::string fc = ReadText(work / "fc.json");
    // An empty from keeps the model as written, so the first case tests only the archive.
    if (!c.from.empty()) WriteText(work / "fc.json", fc.replace(fc.find(c.from), c.from.size(), c.to));
    Outcome run = apply();
    EXPECT_EQ(run.status, 255) << c.message;
    EXPECT_EQ(run.out, "Refusing to change anything: " + c.message + " is unsafe (it contains control characters)\n");
    EXPECT_EQ(home.Calls().size(), c.opatchCalls) << c.message;
    // A work/lsinventory file would show that /usr/bin/touch had run with OPatch's lsinventory
    // argument.
    EXPECT_FALSE(fs::exists(work / "lsinventory")) << "touch ran in place of OPatch";
    EXPECT_FALSE(fs::exists(work / "output.json"));
  }
}

TEST_F(SparcTest, OneProductIdWithTwoHomesIsRefusedBeforeAnyChange) {
  OracleHome second{scratch.path() / "soa2"};
  std::string soa1 = product("soa", home.path(), {single("A", "present")});
  std::string soa2 = product("soa", second.path(), {single("B", "present")});
  // Only the key up to the first colon is renamed. The inner "id" stays "zqj.def.Product-soa", so
  // two templates share that id with different homes.
  soa2.replace(0, soa2.find(':'), "\"zqj.def.Product-soa-2\"");
  WriteText(work / "fc.json", "{\"data\":{\"nodeTemplates\":{" + fmwEntry(home.path(), "11.1.1.7") + "," +
                                  soa1 + "," + soa2 + "}}}");
  Outcome run = apply();
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, "Refusing to change anything: the product node templates with id \"zqj.def.Product-soa\" "
                     "name two homes, \"" + home.path().string() + "\" and \"" + second.path().string() + "\"\n");
  // The first home's inventory is read before the clash is found; the second home is never called.
  EXPECT_EQ(home.Calls(), (std::vector<std::string>{call("\tlsinventory")}));
  EXPECT_TRUE(second.Calls().empty());
  EXPECT_FALSE(fs::exists(work / "output.json"));
}

TEST_F(SparcTest, ToolsGetOnlyTheStandardDescriptorsAlsoWithoutALog) {
  writeModel("12.2.1.3.0", {single("A", "present")});
  // The log cannot be opened: its lines go to a stream of their own that no tool may inherit.
  fs::create_directory(work / "patch.log");
  Outcome run = apply();
  ASSERT_EQ(run.status, 0) << run.out;
  // The two calls are lsinventory and apply.
  EXPECT_EQ(home.Calls().size(), 2u);
  // The fake OPatch records its open descriptors. Any descriptor leaked from the log stream would
  // add an entry beyond the four expected.
  EXPECT_EQ(ReadText(home.path() / "OPatch" / "descriptors"), "0\n1\n2\n3\n");
}

}  // namespace
}  // namespace e2e
