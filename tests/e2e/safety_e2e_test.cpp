// What both programs refuse before they change anything: homes that are empty or the root, domain
// homes that are the root, values that fit alone but not once the run joins them into paths, and values that
// were not UTF-8 in fc.json. Each run starts with patch OLD installed and due for removal, so a
// refusal that came too late would show as OLD rolled back.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/testing.h"
#include "tests/e2e/harness.h"

namespace e2e {
namespace {

const std::string notUtf8 = "it contains U+FFFD, which stands for bytes that are not UTF-8";
const std::string pathTooLong = "it is longer than the 4095 bytes a path may have";
const std::string fffd = "\xEF\xBF\xBD";

// A path of exactly `bytes` bytes: `base`, then parts of 99 bytes at most.
std::string pathOfLength(const fs::path& base, size_t bytes) {
  std::string path = base.string();
  while (path.size() + 1 < bytes)
    path += "/" + std::string(std::min<size_t>(99, bytes - path.size() - 1), 'd');
  if (path.size() < bytes) path += 'd';
  return path;
}

class SafetyTest : public ::testing::Test, protected PatchRunDirs {
 protected:
  SafetyTest() : PatchRunDirs("safety") {}
  fs::path domain = scratch.path() / "domain";

  void SetUp() override {
    WriteText(domain / "servers" / "AdminServer" / "tmp" / "t.lok", "x");
    home.SetInventory({"OLD"});
  }

  PatchJson single(const std::string& id, const std::string& ensure) {
    return {id, ensure, "", PatchArchive(id), "", "", "", "false", ""};
  }

  // OLD to remove and A to apply, on a 12 home whose domain has an admin server and one managed
  // server; the SPARC edition reads past what it does not know.
  void writeModel(const PatchJson& a, const std::string& version = "12.2.1.3.0") {
    const std::string h = home.path().string(), d = domain.string();
    WriteText(
        work / "fc.json",
        "{\"data\":{\"nodeTemplates\":{"
        "\"zqj.wls.Fmw-1\":{\"id\":\"zqj.wls.Fmw-1\",\"name\":\"fmw\",\"type\":\"zqj.wls.Fmw\","
        "\"properties\":{\"home\":" +
            vobj(h) + ",\"version\":" + vobj(version) +
            "}},"
            "\"zqj.wls.Domain-1\":{\"properties\":{\"domainAserverHome\":" +
            vobj(d) + ",\"domainMserverHome\":" + vobj(d) +
            "}},"
            "\"zqj.wls.AdminServer-1\":{\"properties\":{\"name\":" +
            vobj("AdminServer") +
            "}},"
            "\"zqj.wls.ManagedServer-1\":{\"properties\":{\"name\":" +
            vobj("ms1") +
            "}},"
            "\"zqj.def.Product-soa\":{\"id\":\"zqj.def.Product-soa\",\"name\":\"soa\",\"type\":"
            "\"zqj.def.Product\","
            "\"properties\":{\"home\":" +
            vobj(h) + ",\"version\":" + vobj(version) +
            ",\"patch\":" + patchList({single("OLD", "absent"), a}) + "}}}}}");
  }

  // Replaces the first `from` of fc.json by `to`.
  void replaceInModel(const std::string& from, const std::string& to) {
    std::string fc = ReadText(work / "fc.json");
    size_t at = fc.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    WriteText(work / "fc.json", fc.replace(at, from.size(), to));
  }

  Outcome run(const std::string& program, const std::string& tempDirectory = "") {
    std::vector<std::string> args;
    if (program == "apply")
      args.push_back("-temp-directory=" + (tempDirectory.empty() ? tmp.string() : tempDirectory));
    return RunProgram(Program(program), args, work);
  }

  // The run ended with `message` before anything changed: at most the inventory was read.
  void expectRefusedBeforeAnyChange(const Outcome& run, const std::string& message) {
    EXPECT_EQ(run.status, 255) << run.out;
    EXPECT_NE(run.out.find("Refusing to change anything: " + message + "\n"), std::string::npos)
        << run.out << "\nexpected: " << message;
    for (const std::string& call : home.Calls())
      EXPECT_TRUE(call.ends_with("\tlsinventory")) << call;
    EXPECT_EQ(home.Inventory(), std::vector<std::string>{"OLD"});
    EXPECT_TRUE(fs::exists(domain / "servers" / "AdminServer" / "tmp" / "t.lok"));
    EXPECT_FALSE(fs::exists(work / "output.json"));
  }

  void resetHome() {
    home.SetInventory({"OLD"});
    home.ClearCalls();
  }
};

std::string refused(const std::string& what, const std::string& value, const std::string& why) {
  return what + " \"" + value + "\" is unsafe (" + why + ")";
}

// A root domain home would put the servers' directories at /servers/<name>.
TEST_F(SafetyTest, AgentRefusesARootDomainHomeOfServersToClear) {
  const std::string d = domain.string();
  const std::string admin = "\"domainAserverHome\":" + vobj(d),
                    managed = "\"domainMserverHome\":" + vobj(d);
  struct Case {
    std::string from, to, message;
  };
  const Case cases[] = {
      {admin, "\"domainAserverHome\":" + vobj("/"),
       refused("admin server domain home", "/", "it names the root directory")},
      {managed, "\"domainMserverHome\":" + vobj("/."),
       refused("managed server domain home", "/.", "it names the root directory")},
  };
  PatchJson a = single("A", "present");
  a.clearTmp = "true";
  for (const Case& c : cases) {
    resetHome();
    writeModel(a);
    replaceInModel(c.from, c.to);
    expectRefusedBeforeAnyChange(run("vorq-patch-agent"), c.message);
  }
}

// Models outside the cloud-service variant give no domain homes while their patches may ask for
// clean-up: such a host is patched, and the run says which servers' folders it could not clear.
TEST_F(SafetyTest, AgentPatchesAModelWithoutDomainHomesAndSaysWhatItDoesNotClear) {
  const std::string d = domain.string();
  const std::string admin = "\"domainAserverHome\":" + vobj(d),
                    managed = "\"domainMserverHome\":" + vobj(d);
  const std::string properties = "{" + admin + "," + managed + "}";
  const std::string noDomainHome =
      "Clean-up asked for, but the platform model gives no domain home for the ";
  auto adminLine = [&](const std::string& folder) {
    return noDomainHome + "admin server, so its " + folder + " folder is not cleared\n";
  };
  auto managedLine = [&](const std::string& folder) {
    return noDomainHome + "managed servers, so their " + folder + " folders are not cleared\n";
  };
  const std::vector<std::string> all = {adminLine("tmp"), managedLine("tmp"), adminLine("cache"),
                                        managedLine("cache")};
  const fs::path adminFile = domain / "servers" / "AdminServer" / "tmp" / "t.lok";
  const fs::path ms1Tmp = domain / "servers" / "ms1" / "tmp" / "t.lok",
                 ms1Cache = domain / "servers" / "ms1" / "cache" / "c.dat";
  struct Case {
    std::string from, to;
    std::vector<std::string> said;
    bool managedCleared;
  };
  const Case cases[] = {
      {properties,
       "{\"domainAserverHome\":" + vobj("") + ",\"domainMserverHome\":" + vobj("") + "}", all,
       false},
      {properties, "null", all, false},
      {properties,
       "{\"domainAserverHomes\":" + vobj(d) + ",\"domainMserverHomez\":" + vobj(d) + "}", all,
       false},
      {admin, "\"domainAserverHome\":" + vobj(""), {adminLine("tmp"), adminLine("cache")}, true},
  };
  PatchJson a = single("A", "present");
  a.clearTmp = a.clearCache = "true";
  for (const Case& c : cases) {
    resetHome();
    WriteText(ms1Tmp, "x");
    WriteText(ms1Cache, "x");
    writeModel(a);
    replaceInModel(c.from, c.to);
    Outcome outcome = run("vorq-patch-agent");
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_EQ(home.Inventory(), std::vector<std::string>{"A"});
    EXPECT_TRUE(fs::exists(work / "output.json"));
    for (const std::string& line : c.said)
      EXPECT_NE(outcome.out.find(line), std::string::npos) << line << "\n" << outcome.out;
    EXPECT_EQ(core::testing::TimesIn(outcome.out, noDomainHome), c.said.size()) << outcome.out;
    EXPECT_TRUE(fs::exists(adminFile));
    EXPECT_EQ(fs::exists(ms1Tmp), !c.managedCleared) << c.to;
    EXPECT_EQ(fs::exists(ms1Cache), !c.managedCleared) << c.to;
    EXPECT_TRUE(fs::is_directory(ms1Tmp.parent_path()));
  }

  // With both switches off the domain homes are not looked at.
  resetHome();
  writeModel(single("A", "present"));
  replaceInModel(properties, "null");
  Outcome outcome = run("vorq-patch-agent");
  EXPECT_EQ(outcome.status, 0) << outcome.out;
  EXPECT_EQ(home.Inventory(), std::vector<std::string>{"A"});
  EXPECT_EQ(outcome.out.find("domain home"), std::string::npos) << outcome.out;
}

// On an empty or root home the inventory would run /OPatch/opatch or //OPatch/opatch, or Smart
// Update below //utils/bsu.
TEST_F(SafetyTest, BothProgramsRefuseAnEmptyOrRootHomeBeforeReadingItsInventory) {
  const std::string h = home.path().string();
  const std::string fmwHome = "\"home\":" + vobj(h) + ",\"version\":" + vobj("11.1.1.7.0");
  const std::string weblogic =
      "\"zqj.def.Product-weblogic\":{\"id\":\"zqj.def.Product-weblogic\",\"name\":\"weblogic\","
      "\"type\":\"zqj.def.Product\",\"properties\":{\"home\":" +
      vobj(h + "/wlserver") + ",\"patch\":" + patchList({single("W", "present")}) + "}},";
  struct Case {
    std::string version, from, to, message;
  };
  const Case cases[] = {
      {"12.2.1.3.0", vobj(h), vobj(""), refused("home", "", "it is empty")},
      {"12.2.1.3.0", vobj(h), vobj("/"), refused("home", "/", "it names the root directory")},
      {"12.2.1.3.0", vobj(h), vobj("//"), refused("home", "//", "it names the root directory")},
      // The soa product's own home on an 11 home.
      {"11.1.1.7.0", vobj(h) + ",\"version\":" + vobj("11.1.1.7.0") + ",\"patch\"",
       vobj("/.") + ",\"version\":" + vobj("11.1.1.7.0") + ",\"patch\"",
       refused("home", "/.", "it names the root directory")},
      // Smart Update starts below the Fusion Middleware home of an 11 home.
      {"11.1.1.7.0", fmwHome + "}},",
       "\"home\":" + vobj("/") + ",\"version\":" + vobj("11.1.1.7.0") + "}}," + weblogic,
       refused("Fusion Middleware home", "/", "it names the root directory")},
  };
  for (const char* program : {"vorq-patch-agent", "apply"}) {
    for (const Case& c : cases) {
      resetHome();
      writeModel(single("A", "present"), c.version);
      replaceInModel(c.from, c.to);
      expectRefusedBeforeAnyChange(run(program), c.message);
      EXPECT_TRUE(home.Calls().empty() || c.version.starts_with("11"))
          << program << ": " << c.message;
    }
  }
}

// Each value fits alone; joined, the patch would be applied and the clean-up then fail with "file
// name too long", leaving no output.json.
TEST_F(SafetyTest, AgentRefusesServerDirectoriesLongerThanTheSystemAllows) {
  const std::string longDomain = pathOfLength(domain, 4000), name(250, 's');
  PatchJson a = single("A", "present");
  a.clearCache = "true";
  writeModel(a);
  replaceInModel("\"domainMserverHome\":" + vobj(domain.string()),
                 "\"domainMserverHome\":" + vobj(longDomain));
  replaceInModel(vobj("ms1"), vobj(name));
  expectRefusedBeforeAnyChange(
      run("vorq-patch-agent"),
      refused("server directory", longDomain + "/servers/" + name + "/cache", pathTooLong));
}

// The run's own directory below -temp-directory makes the patch directories longer still.
TEST_F(SafetyTest, SparcRefusesPatchDirectoriesLongerThanTheSystemAllows) {
  const std::string parent = pathOfLength(scratch.path() / "t", 4081);
  fs::create_directories(parent);
  writeModel(single("A", "present"));
  expectRefusedBeforeAnyChange(
      run("apply", parent),
      refused("path of the unzipped patch", parent + "/apply-XXXXXX/A", pathTooLong));
}

// The JSON reader reads bytes that are not UTF-8 as U+FFFD: an archive so named would be unzipped
// only after the patches due for removal were rolled back, and then not be found.
TEST_F(SafetyTest, BothProgramsRefuseValuesThatWereNotUtf8) {
  const std::string latin1Archive = (archives / "caf\xe9.zip").string();
  MakeZip(latin1Archive, {{"A/etc/config/inventory.xml", "<patch/>"}});
  const std::string shownArchive = (archives / ("caf" + fffd + ".zip")).string();
  const std::string h = home.path().string();
  struct Case {
    std::string program, from, to, message;
  };
  const Case cases[] = {
      {"", vobj((archives / "A.zip").string()), vobj(latin1Archive),
       refused("patch file", shownArchive, notUtf8)},
      {"", vobj("A"), vobj("A\xe9"), refused("patch id", "A" + fffd, notUtf8)},
      {"", vobj(h), vobj(h + "\xe9"), refused("home", h + fffd, notUtf8)},
      {"vorq-patch-agent", "\"subPath\":" + vobj(""), "\"subPath\":" + vobj("sp\xe9"),
       refused("subPath", "sp" + fffd, notUtf8)},
      {"vorq-patch-agent", vobj("ms1"), vobj("ms\xe9"),
       refused("server name", "ms" + fffd, notUtf8)},
      {"vorq-patch-agent", "\"domainMserverHome\":" + vobj(domain.string()),
       "\"domainMserverHome\":" + vobj(domain.string() + "\xe9"),
       refused("managed server domain home", domain.string() + fffd, notUtf8)},
  };
  PatchJson a = single("A", "present");
  a.clearTmp = "true";
  for (const char* program : {"vorq-patch-agent", "apply"}) {
    for (const Case& c : cases) {
      if (!c.program.empty() && c.program != program) continue;
      resetHome();
      writeModel(a);
      replaceInModel(c.from, c.to);
      expectRefusedBeforeAnyChange(run(program), c.message);
    }
  }
}

}  // namespace
}  // namespace e2e
