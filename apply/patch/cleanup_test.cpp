/*
 * Runs Cleanup against a real directory tree built under the system temporary directory, with a
 * platform model that names an admin server and managed servers 1, 2 and 4. Each test captures
 * standard output, then checks which tmp and cache folders end empty, the exact console text, and
 * the rm call that the recording runner saw for TempDir. A stopped run shows up as a thrown
 * core::Exit, whose status the tests check. One test calls SetUp again inside its loop to rebuild
 * the tree between cases.
 */
#include "apply/patch/cleanup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "apply/patch/opatch.h"
#include "apply/patch/recording_runner.h"
#include "core/exit.h"
#include "core/testing.h"

namespace patch {
namespace {

namespace fs = std::filesystem;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// Builds a model whose nodeTemplates map each key to a template whose properties.name._value is
// the given name; an empty name gives a server without a name.
model::Model serversModel(const std::vector<std::pair<std::string, std::string>>& servers) {
  std::string templates;
  for (const auto& [key, name] : servers) {
    if (!templates.empty()) templates += ",";
    templates += "\"" + key + "\":{\"properties\":{\"name\":{\"_value\":\"" + name + "\"}}}";
  }
  return model::DecodePlatformModel("{\"data\":{\"nodeTemplates\":{" + templates + "}}}").record;
}

class CleanupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time from sharing a
    // tree.
    base = fs::temp_directory_path() / ("vorq-cleanup-" + std::to_string(::getpid()));
    // No ms3 folders are made: ManagedServer-3 is absent from the model, so the walk stops there
    // and ms4 must stay untouched.
    for (const char* server : {"admin", "ms1", "ms2", "ms4"}) {
      for (const char* sub : {"tmp/a/b", "cache/c"}) fs::create_directories(base / "servers" / server / sub);
      std::ofstream(base / "servers" / server / "tmp" / "file");
    }
    // TempDir is never created here; Cleanup's rm of it is only checked through recorder.calls.
    TempDir = (base / "run").string();
  }
  void TearDown() override {
    fs::remove_all(base);
    // Restores the default that opatch.cpp gives TempDir, so later tests start from it.
    TempDir = "/tmp";
  }
  // A plain file or a missing folder counts as not emptied.
  bool emptied(const std::string& server, const std::string& sub) {
    fs::path dir = base / "servers" / server / sub;
    return fs::is_directory(dir) && fs::is_empty(dir);
  }
  fs::path base;
  RecordingRunner recorder;
  // Declared after recorder, so recorder is built before scoped and outlives it.
  ScopedRunner scoped{&recorder};
  model::Model servers = serversModel({{"zqj.wls.AdminServer-1", "admin"}, {"zqj.wls.ManagedServer-1", "ms1"},
                                       {"zqj.wls.ManagedServer-2", "ms2"}, {"zqj.wls.ManagedServer-4", "ms4"}});
};

TEST_F(CleanupTest, ClearsTmpOfAdminAndGaplessManagedServers) {
  CaptureStdout();
  // The tmp switch is on; an empty cache switch counts as off.
  Cleanup(servers, "1", base.string(), base.string(), "true", "");
  std::string out = GetCapturedStdout();
  EXPECT_EQ(recorder.calls, (std::vector<RecordedCall>{{"Run", "rm", {"-rf", TempDir}}}));
  EXPECT_TRUE(emptied("admin", "tmp"));
  EXPECT_TRUE(emptied("ms1", "tmp"));
  EXPECT_TRUE(emptied("ms2", "tmp"));
  EXPECT_FALSE(emptied("ms4", "tmp"));
  EXPECT_FALSE(emptied("admin", "cache"));
  const std::string p = "Vorq (patch agent): ";
  // The double blanks come from Println adding a blank after items that already end in one; the
  // bare empty line is printed by the loud load of the unnamed ManagedServer-3.
  EXPECT_EQ(out, p + "Clear Tmp value is  true . Hence deleting the Admin Server, Managed Server Tmp folder\n" +
                     p + "Cleaning directory  " + (base / "servers/admin/tmp").string() + "\n" +
                     p + "Cleaning directory  " + (base / "servers/ms1/tmp").string() + "\n" +
                     p + "Cleaning directory  " + (base / "servers/ms2/tmp").string() + "\n" + "\n" +
                     p + "Clear Cache value is false. Hence not deleting the Admin Server, Managed Server Cache folder\n");
}

TEST_F(CleanupTest, BothSwitchesOffTouchNothing) {
  CaptureStdout();
  // "yes" is not "true", so both switches are off.
  Cleanup(servers, "1", base.string(), base.string(), "yes", "");
  EXPECT_EQ(GetCapturedStdout(),
            "Vorq (patch agent): Clear Tmp value is false. Hence not deleting the Admin Server, Managed Server Tmp folder\n"
            "Vorq (patch agent): Clear Cache value is false. Hence not deleting the Admin Server, Managed Server Cache folder\n");
  EXPECT_FALSE(emptied("admin", "tmp"));
}

TEST_F(CleanupTest, CacheWithSubdirectoriesEndsEmptyAndPlainFileIsSkipped) {
  // Turns ms1's cache folder into a plain file, which fileExists reports as no directory, so it is
  // passed over without a message.
  fs::remove_all(base / "servers/ms1/cache");
  std::ofstream(base / "servers/ms1/cache");
  CaptureStdout();
  // "TRUE" switches the cache pass on, since IsTrue ignores letter case.
  Cleanup(servers, "1", base.string(), base.string(), "", "TRUE");
  std::string out = GetCapturedStdout();
  EXPECT_TRUE(emptied("admin", "cache"));
  EXPECT_TRUE(emptied("ms2", "cache"));
  EXPECT_TRUE(fs::is_regular_file(base / "servers/ms1/cache"));
  EXPECT_EQ(out.find("ms1/cache"), std::string::npos);
}

// Without an AdminServer-1 the admin name is empty; clearing it anyway would empty
// base/servers/tmp, which holds "keep". The empty name of ManagedServer-2 ends the walk before
// ms4.
TEST_F(CleanupTest, EmptyAdminNameIsSkippedAndServerThreeWithEmptyNameEndsTheList) {
  model::Model m = serversModel({{"zqj.wls.ManagedServer-1", "ms1"}, {"zqj.wls.ManagedServer-2", ""},
                                 {"zqj.wls.ManagedServer-3", "ms4"}});
  fs::create_directories(base / "servers" / "tmp");
  std::ofstream(base / "servers" / "tmp" / "keep");
  CaptureStdout();
  Cleanup(m, "1", base.string(), base.string(), "true", "");
  GetCapturedStdout();
  EXPECT_TRUE(fs::exists(base / "servers" / "tmp" / "keep"));
  EXPECT_TRUE(emptied("ms1", "tmp"));
  EXPECT_FALSE(emptied("ms4", "tmp"));
}

// Models outside the cloud-service variant give no domain homes: on "" the servers' folders would
// be looked for below /servers.
TEST_F(CleanupTest, NoDomainHomeSaysSoOncePerPassAndKindOfServer) {
  const std::string noDomainHome =
      "Vorq (patch agent): Clean-up asked for, but the platform model gives no domain home for the ";
  const std::string adminTmp = noDomainHome + "admin server, so its tmp folder is not cleared\n",
                    adminCache = noDomainHome + "admin server, so its cache folder is not cleared\n",
                    managedTmp = noDomainHome + "managed servers, so their tmp folders are not cleared\n",
                    managedCache =
                        noDomainHome + "managed servers, so their cache folders are not cleared\n";
  // On an empty domain home this prefix would instead start with "/servers", which the final check
  // of each case rules out.
  const std::string cleaning = "Cleaning directory  " + base.string() + "/servers/";
  struct Case {
    std::string adminHome, managedHome;
    std::vector<std::string> emptied, printed;
  };
  // Cases: both homes empty, only the admin home empty, only the managed home empty; printed holds
  // lines that must appear, not the whole output.
  const Case cases[] = {
      {"", "", {}, {adminTmp, managedTmp, adminCache, managedCache}},
      {"",
       base.string(),
       {"ms1/tmp", "ms2/tmp", "ms1/cache", "ms2/cache"},
       {adminTmp, cleaning + "ms1/tmp\n", adminCache, cleaning + "ms2/cache\n"}},
      {base.string(),
       "",
       {"admin/tmp", "admin/cache"},
       {cleaning + "admin/tmp\n" + managedTmp, cleaning + "admin/cache\n" + managedCache}},
  };
  for (const Case& c : cases) {
    // Rebuilds the tree emptied by the previous case.
    SetUp();
    CaptureStdout();
    Cleanup(servers, "1", c.adminHome, c.managedHome, "true", "true");
    std::string out = GetCapturedStdout();
    for (const char* server : {"admin", "ms1", "ms2"})
      for (const char* sub : {"tmp", "cache"}) {
        const std::string dir = std::string(server) + "/" + sub;
        EXPECT_EQ(emptied(server, sub), std::ranges::count(c.emptied, dir) == 1)
            << dir << "\n" << out;
      }
    size_t said = 0;
    for (const std::string& line : c.printed) {
      EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
      said += line.find("no domain home") != std::string::npos;
    }
    // The notice may appear exactly as often as the expected lines hold it, so the managed servers
    // get one notice per pass, not one per server.
    EXPECT_EQ(core::testing::TimesIn(out, "no domain home"), said) << out;
    EXPECT_EQ(out.find("Cleaning directory  /servers"), std::string::npos) << out;
  }
}

TEST_F(CleanupTest, UnremovableEntryEndsWithStatusOne) {
  // Permission bits do not stop root, so the failure could not be provoked.
  if (::geteuid() == 0) GTEST_SKIP() << "root may remove anything";
  // Without write permission on tmp/a, its entry b cannot be removed, so removing everything
  // inside admin/tmp fails.
  fs::permissions(base / "servers/admin/tmp/a", fs::perms::owner_read | fs::perms::owner_exec);
  CaptureStdout();
  try {
    Cleanup(servers, "1", base.string(), base.string(), "true", "");
    FAIL();
  } catch (const core::Exit& e) {
    // The first failed removal ends the run with status 1.
    EXPECT_EQ(e.status, 1);
  }
  GetCapturedStdout();
  // Gives the permission back so TearDown can remove the tree.
  fs::permissions(base / "servers/admin/tmp/a", fs::perms::owner_all);
  // The admin server is cleared before the managed servers, so the failure stops the run before
  // ms1.
  EXPECT_FALSE(emptied("ms1", "tmp"));
}

TEST_F(CleanupTest, DomainHomeHoldingANulEndsTheRunAndEmptiesNothing) {
  // Cut at the NUL the path would name the domain itself.
  const std::string domainHome = base.string() + std::string("\0", 1);
  CaptureStdout();
  try {
    Cleanup(servers, "1", domainHome, domainHome, "true", "");
    FAIL();
  } catch (const core::Exit& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_NE(GetCapturedStdout().find("stat " + base.string() + "\\u0000/servers/admin/tmp: invalid argument\n"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(base / "servers" / "admin" / "tmp" / "file"));
}

TEST_F(CleanupTest, NeverRemovesAnEmptyOrRootTempDirectory) {
  // Each of these names an empty or root path, which must end the run with an Exit before any rm
  // runs.
  for (const char* dir : {"", "/", "//"}) {
    TempDir = dir;
    CaptureStdout();
    EXPECT_THROW(Cleanup(servers, "1", base.string(), base.string(), "", ""), core::Exit);
    GetCapturedStdout();
  }
  EXPECT_TRUE(recorder.calls.empty());
}

}  // namespace
}  // namespace patch
