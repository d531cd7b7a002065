/*
 * Tests the safety checks in two ways: tables of accepted and refused values for each Unsafe*
 * function, and whole checks run through refusalOf. refusalOf captures stdout and catches the
 * core::Exit a refusal throws, so each case compares the printed refusal, or nothing, with the
 * text expected. platformModel and domainHomes build platform models from JSON text, patchToApply
 * and clearing build patches, and pathOfLength builds long paths. With these, a case can push one
 * built path just past PATH_MAX, or one part past 255 bytes.
 */
#include "apply/patch/safety.h"

#include <gtest/gtest.h>
#include <limits.h>

#include "core/exit.h"
#include "core/testing.h"

namespace patch {
namespace {

using namespace std::string_literals;

TEST(Safety, PatchIds) {
  for (const char* ok : {"30965714", "2LZX", "p_1.2-x"}) EXPECT_EQ(UnsafePatchId(ok), "") << ok;
  // The s suffix makes std::string literals, so embedded NULs such as "1\0" survive; a plain char
  // pointer would stop at them.
  for (const std::string& bad : {""s, "."s, ".."s, "-rf"s, "a/b"s, "a,b"s, "a b"s, "a\tb"s, "a\nb"s,
                                 "1\0"s, "1\xc2\x85"s})
    EXPECT_NE(UnsafePatchId(bad), "") << bad;
}

TEST(Safety, SubPathsArchivesAndServerNames) {
  // An empty sub-path is accepted, and so is ".." inside a longer name; only a whole ".." part is
  // refused.
  for (const char* ok : {"", "spb", "a/b", "a..b"}) EXPECT_EQ(UnsafeSubPath(ok), "") << ok;
  for (const std::string& bad : {"/etc"s, ".."s, "a/../b"s, "a/.."s, "a b"s, "spb\0/x"s, std::string(PATH_MAX, 'a')})
    EXPECT_NE(UnsafeSubPath(bad), "") << bad;
  // A space in an archive path is accepted.
  for (const char* ok : {"/p/1.zip", "/p/caf\xc3\xa9 x.zip"}) EXPECT_EQ(UnsafeArchive(ok), "") << ok;
  for (const std::string& bad : {"-o.zip"s, ""s, "x.zip\0junk"s, "/p/*.zip"s, "/p/?.zip"s, "/p/[ab].zip"s,
                                 "/p/\x7f.zip"s, "/" + std::string(PATH_MAX, 'a')})
    EXPECT_NE(UnsafeArchive(bad), "") << bad;
  // Server names may hold spaces, and 255 bytes is the longest name accepted.
  for (const std::string& ok : {"AdminServer"s, "ms 1"s, std::string(255, 's')})
    EXPECT_EQ(UnsafeServerName(ok), "") << ok;
  for (const std::string& bad : {""s, "."s, ".."s, "../x"s, "a/b"s, "AdminServer\0"s, "ms\n1"s, std::string(256, 's')})
    EXPECT_NE(UnsafeServerName(bad), "") << bad;
}

TEST(Safety, PathsHaveNoControlCharacterAndFitTheSystemLimit) {
  // UnsafePath accepts an empty path and one of PATH_MAX-1 bytes; one byte more is refused.
  for (const std::string& ok : {""s, "/u01/oracle home"s, "/caf\xc3\xa9"s, std::string(PATH_MAX - 1, 'a')})
    EXPECT_EQ(UnsafePath(ok), "") << ok;
  EXPECT_EQ(UnsafePath("/usr/bin/touch\0"s), "it contains control characters");
  EXPECT_EQ(UnsafePath("/a\x1b[0m"s), "it contains control characters");
  EXPECT_EQ(UnsafePath(std::string(PATH_MAX, 'a')),
            "it is longer than the " + std::to_string(PATH_MAX - 1) + " bytes a path may have");
}

TEST(Safety, InventoryIsNeverReadFromAnUnsafeHome) {
  CheckBeforeInventory("/u01/fmw", "", "", "12.2.1.3.0", "P: ");
  EXPECT_EQ(
      core::testing::ExpectExit(
          255, [] { CheckBeforeInventory("/usr/bin/touch\0"s, "/mw", "", "12.2.1.3.0", "P: "); }),
      "P: Refusing to change anything: home \"/usr/bin/touch\\u0000\" is unsafe (it contains "
      "control "
      "characters)\n");
  EXPECT_EQ(
      core::testing::ExpectExit(255,
                                [] {
                                  // Here the second argument fails: this id and version take the
                                  // bsu branch, where fmwHome is checked as a home.
                                  CheckBeforeInventory("/u01/wls", "/mw\0x"s, "zqj.def.Product-soa",
                                                       "11.1.1.7", "");
                                }),
      "Refusing to change anything: Fusion Middleware home \"/mw\\u0000x\" is unsafe (it contains "
      "control characters)\n");
}

TEST(Safety, OneProductIdNamesOneHome) {
  ProductHomes homes("P: ");
  // Repeating an id with its home passes, and so does giving another id the same home. Only a
  // second home for one id is refused.
  homes.Add("zqj.def.Product-soa", "/soa");
  homes.Add("zqj.def.Product-soa", "/soa");
  homes.Add("zqj.def.Product-wls", "/soa");
  EXPECT_EQ(core::testing::ExpectExit(255, [&] { homes.Add("zqj.def.Product-soa", "/soa2"); }),
            "P: Refusing to change anything: the product node templates with id \"zqj.def.Product-soa\" "
            "name two homes, \"/soa\" and \"/soa2\"\n");
}

// What a check printed: "" when it let the run go on, the refusal when it ended the process
// (with status 255).
template <class Check>
std::string refusalOf(Check check) {
  ::testing::internal::CaptureStdout();
  // Only core::Exit is caught, and its status must be 255. After either outcome, capture ends
  // before the text is returned.
  try {
    check();
  } catch (const core::Exit& exit) {
    EXPECT_EQ(exit.status, 255);
  }
  return ::testing::internal::GetCapturedStdout();
}

std::string refusal(const std::string& what, const std::string& value, const std::string& why) {
  // Built with no prefix and no escaping, so it fits only values without control characters.
  return "Refusing to change anything: " + what + " \"" + value + "\" is unsafe (" + why + ")\n";
}

// An absolute path of exactly `bytes` bytes, in parts of 99 bytes at most.
std::string pathOfLength(size_t bytes) {
  // A slash lands at every index divisible by 100, so pathOfLength(5) is "/dddd". With parts this
  // short, only the whole length can fail.
  std::string path;
  while (path.size() < bytes) path += path.size() % 100 == 0 ? '/' : 'd';
  return path;
}

const std::string notUtf8 = "it contains U+FFFD, which stands for bytes that are not UTF-8";
// Where PATH_MAX is 4096, this reads "longer than the 4095 bytes".
const std::string pathTooLong =
    "it is longer than the " + std::to_string(PATH_MAX - 1) + " bytes a path may have";
const std::string partTooLong = "it has a part longer than the 255 bytes a file name may have";

// The JSON reader reads bytes that are not UTF-8 as U+FFFD: no file or patch has that name.
TEST(Safety, ValuesThatWereNotUtf8) {
  const std::string fffd = "\xEF\xBF\xBD";
  // Every check names U+FFFD with the same message, while the other encoded bytes in the last line
  // pass.
  EXPECT_EQ(UnsafePatchId("1" + fffd), notUtf8);
  EXPECT_EQ(UnsafeSubPath("caf" + fffd), notUtf8);
  EXPECT_EQ(UnsafeArchive("/p/caf" + fffd + ".zip"), notUtf8);
  EXPECT_EQ(UnsafeServerName("ms" + fffd), notUtf8);
  EXPECT_EQ(UnsafePath("/u01/caf" + fffd), notUtf8);
  EXPECT_EQ(UnsafePath("/u01/caf\xc3\xa9"), "");
}

TEST(Safety, BasesAreNeitherEmptyNorTheRoot) {
  // Neither "/tmp/../d" nor "/.d" normalises to the root, while "/.." and "/tmp/.." both become
  // "/".
  for (const char* ok : {"/u01/domain", "/d/", "domain", "/tmp/../d", "/.d"})
    EXPECT_EQ(UnsafeBase(ok), "") << ok;
  EXPECT_EQ(UnsafeBase(""), "it is empty");
  for (const char* root : {"/", "//", "///", "/.", "/./", "//.", "/..", "/../", "/tmp/.."})
    EXPECT_EQ(UnsafeBase(root), "it names the root directory") << root;
}

TEST(Safety, BuiltPathsFitTheSystemLimits) {
  // A 255-byte part is the longest accepted. A 256-byte part is refused even in a short path, and
  // for archives as well.
  for (const std::string& ok : {pathOfLength(PATH_MAX - 1), "/" + std::string(255, 'a') + "/b"s})
    EXPECT_EQ(UnsafeLength(ok), "") << ok;
  EXPECT_EQ(UnsafeLength(pathOfLength(PATH_MAX)), pathTooLong);
  EXPECT_EQ(UnsafeLength("/x/" + std::string(256, 'a') + "/y"), partTooLong);
  EXPECT_EQ(UnsafeArchive("/p/" + std::string(256, 'a') + ".zip"), partTooLong);
}

// The tool that reads the inventory is chosen as the runner chooses it: OPatch below the home,
// Smart Update below the Fusion Middleware home of an 11 WebLogic product.
TEST(Safety, InventoryToolPathsAreNeverEmptyRootOrTooLong) {
  const std::string wls = "zqj.def.Product-weblogic", soa = "zqj.def.Product-soa";
  // longHome (PATH_MAX-10) plus the 14 bytes of "/OPatch/opatch", and longFmw (PATH_MAX-5) plus
  // the 10 bytes of "/utils/bsu", both reach past PATH_MAX-1.
  const std::string longHome = pathOfLength(PATH_MAX - 10), longFmw = pathOfLength(PATH_MAX - 5);
  struct Case {
    std::string home, fmwHome, nodeTemplateID, version, printed;
  };
  // The root spellings "//" and "/." are refused as homes whichever branch the id and version
  // choose.
  const Case cases[] = {
      {"", "", "", "12.2.1.3.0", refusal("home", "", "it is empty")},
      {"/", "", "", "12.2.1.3.0", refusal("home", "/", "it names the root directory")},
      {"//", "/fmw", soa, "11.1.1.7", refusal("home", "//", "it names the root directory")},
      {"/.", "/fmw", wls, "11.1.1.7", refusal("home", "/.", "it names the root directory")},
      {longHome, "", "", "12.2.1.3.0",
       refusal("OPatch path", longHome + "/OPatch/opatch", pathTooLong)},
      {"/fmw/wls", "", wls, "11.1.1.7", refusal("Fusion Middleware home", "", "it is empty")},
      {"/fmw/wls", "/", wls, "11.1.1.7",
       refusal("Fusion Middleware home", "/", "it names the root directory")},
      {"/fmw/wls", longFmw, wls, "11.1.1.7",
       refusal("Smart Update path", longFmw + "/utils/bsu", pathTooLong)},
      // Values that this inventory does not use.
      {"/fmw/soa", "", soa, "11.1.1.7", ""},
      {"/fmw/wls", "", wls, "12.2.1.3.0", ""},
      {longHome, "/fmw", wls, "11.1.1.7", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusalOf([&] {
                CheckBeforeInventory(c.home, c.fmwHome, c.nodeTemplateID, c.version, "");
              }),
              c.printed)
        << c.home << " " << c.fmwHome;
}

model::Model platformModel(const std::string& domainProperties, const std::string& admin,
                           const std::vector<std::string>& managed) {
  // Properties are pasted in raw, so a case can give "null" or a misspelled key. The admin
  // template is added only for a non-empty name, and managed servers are numbered from 1.
  std::string templates = R"("zqj.wls.Domain-1":{"properties":)" + domainProperties + "}";
  if (!admin.empty())
    templates +=
        R"(,"zqj.wls.AdminServer-1":{"properties":{"name":{"_value":")" + admin + R"("}}})";
  for (size_t i = 0; i < managed.size(); ++i)
    templates += R"(,"zqj.wls.ManagedServer-)" + std::to_string(i + 1) +
                 R"(":{"properties":{"name":{"_value":")" + managed[i] + R"("}}})";
  model::Decoded<model::Model> decoded =
      model::DecodePlatformModel(R"({"data":{"nodeTemplates":{)" + templates + "}}}");
  // A decoding error here would mean the case built bad JSON, not that a check failed.
  EXPECT_EQ(decoded.error, "");
  return decoded.record;
}

std::string domainHomes(const std::string& admin, const std::string& managed) {
  // Values go into the JSON unescaped, so only plain strings can be used.
  return R"({"domainAserverHome":{"_value":")" + admin + R"("},"domainMserverHome":{"_value":")" +
         managed + R"("}})";
}

// Defaults to an applied patch with the archive "/p/<id>.zip", the home "/u01/fmw", and a product
// id that takes the patch-tool branch in these tests.
sort::PatchToApply patchToApply(const std::string& id, const std::string& ensure = "present") {
  sort::PatchToApply p;
  p.Details.ID.Value = id;
  p.Details.Ensure.Value = ensure;
  p.Details.File.Value = "/p/" + id + ".zip";
  p.Home = "/u01/fmw";
  p.ProductID = "zqj.def.Product-soa";
  return p;
}

sort::PatchToApply clearing(const std::string& clearTmp, const std::string& clearCache,
                            const std::string& ensure = "present") {
  // Every clearing case shares patch id "1"; only the two switches and ensure vary.
  sort::PatchToApply p = patchToApply("1", ensure);
  p.Details.ClearTmp.Value = clearTmp;
  p.Details.ClearCache.Value = clearCache;
  return p;
}

// A root domain home put the servers' directories at /servers/<name>; it is refused only where
// the clean-up builds a server's directory on it. The clean-up builds none on an empty one.
TEST(Safety, DomainHomesOfTheServersToClearAreNotTheRoot) {
  const std::vector<std::string> ms = {"ms1"}, none;
  struct Case {
    std::string domainProperties, admin;
    std::vector<std::string> managed;
    sort::PatchToApply patch;
    std::string printed;
  };
  // The refused rows stop at the first root home that a server's directory is built on. A ".."
  // server name is caught before its home is looked at.
  const Case cases[] = {
      {domainHomes("/", "/m"), "AdminServer", ms, clearing("true", "true"),
       refusal("admin server domain home", "/", "it names the root directory")},
      {domainHomes("/a", "//"), "AdminServer", ms, clearing("true", ""),
       refusal("managed server domain home", "//", "it names the root directory")},
      {domainHomes("/a", "/./"), "", ms, clearing("", "true"),
       refusal("managed server domain home", "/./", "it names the root directory")},
      {domainHomes("", "/tmp/.."), "AdminServer", ms, clearing("true", ""),
       refusal("managed server domain home", "/tmp/..", "it names the root directory")},
      {domainHomes("/", ""), "AdminServer", ms, clearing("", "true"),
       refusal("admin server domain home", "/", "it names the root directory")},
      {domainHomes("", "/m"), "AdminServer", {".."}, clearing("true", ""),
       refusal("server name", "..", "it is not a server directory name")},
      // Empty, absent or null domain homes: nothing is built on them, so neither they nor the
      // names of their servers are checked.
      {domainHomes("", "/m"), "AdminServer", ms, clearing("true", ""), ""},
      {domainHomes("", ""), "../..", {"/", ".."}, clearing("true", "true"), ""},
      {"null", "AdminServer", ms, clearing("", "TRUE"), ""},
      {R"({"domainAserverHomes":{"_value":"/a"},"domainMserverHome":{"_value":"/m"}})",
       "AdminServer", ms, clearing("true", ""), ""},
      {domainHomes("/a", ""), "AdminServer", {"../.."}, clearing("true", ""), ""},
      // Homes that no server's directory is built on, and runs that clear nothing.
      {domainHomes("/a", "/"), "AdminServer", none, clearing("true", ""), ""},
      {domainHomes("/", "/m"), "", ms, clearing("true", "true"), ""},
      {domainHomes("/", "/"), "AdminServer", ms, clearing("false", ""), ""},
      {domainHomes("/", "/"), "AdminServer", ms, clearing("true", "true", "absent"), ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusalOf([&] {
                // Each case runs one patch with an empty fmwHome and "/tmp/run" as the temporary
                // directory, so only the domain side can fail.
                CheckBeforeChanges({c.patch}, platformModel(c.domainProperties, c.admin, c.managed),
                                   "/tmp/run", "", "12.2.1.3.0", "");
              }),
              c.printed)
        << c.domainProperties;
}

// Values that each fit, but not once the run has joined them.
TEST(Safety, PathsTheRunBuildsFitTheSystemLimits) {
  const std::string admin = "AdminServer", name250(250, 's');
  // Where PATH_MAX is 4096, domain4000 plus "/servers/", the 250-byte name and "/tmp" comes to
  // 4263 bytes. domainForTmp leaves exactly the 24 bytes of "/servers/AdminServer/tmp", so
  // "/cache" tips it over.
  const std::string domain4000 = pathOfLength(4000), domainForTmp = pathOfLength(PATH_MAX - 1 - 24);
  const std::string longPart = "/u01/" + std::string(256, 'd');
  // temp4000 plus "/" and a 100-byte id comes to 4101 bytes. tempForSpb leaves 40 bytes, one short
  // of the 41 that "/spb/binary_patches/linux64_patchlist.txt" needs, while the single patch's
  // paths below it fit.
  const std::string temp4000 = pathOfLength(4000), tempForSpb = pathOfLength(PATH_MAX - 1 - 4 - 36);
  // home4085 plus "/OPatch/opatch" comes to 4099 bytes. fmwForBsu leaves 10 bytes: enough for
  // "/utils/bsu" when removing, but not for "/utils/bsu/cache_dir" when applying.
  const std::string home4085 = pathOfLength(4085), fmwForBsu = pathOfLength(PATH_MAX - 1 - 10);
  sort::PatchToApply id100 = patchToApply(std::string(100, 'i')),
                     id256 = patchToApply(std::string(256, 'i'));
  // A short archive, so that the 256-byte id is what fails.
  id256.Details.File.Value = "/p/x.zip";
  sort::PatchToApply spb = patchToApply("S"), single = patchToApply("S");
  spb.Details.SubPath.Value = single.Details.SubPath.Value = "spb";
  spb.Details.IsSpb.Value = "true";
  sort::PatchToApply longHome = patchToApply("1"), smartUpdate = patchToApply("1"),
                     smartUpdateRemoval = patchToApply("1", "absent");
  longHome.Home = home4085;
  smartUpdate.ProductID = smartUpdateRemoval.ProductID = "zqj.def.Product-weblogic";
  struct Case {
    std::string domainHome, server, tempDir, fmwHome;
    sort::PatchToApply patch;
    std::string printed;
  };
  const Case cases[] = {
      {domain4000, name250, "/tmp/run", "", clearing("true", ""),
       refusal("server directory", domain4000 + "/servers/" + name250 + "/tmp", pathTooLong)},
      {domainForTmp, admin, "/tmp/run", "", clearing("true", ""), ""},
      {domainForTmp, admin, "/tmp/run", "", clearing("", "true"),
       refusal("server directory", domainForTmp + "/servers/" + admin + "/cache", pathTooLong)},
      {longPart, admin, "/tmp/run", "", clearing("true", ""),
       refusal("server directory", longPart + "/servers/" + admin + "/tmp", partTooLong)},
      {"/d", admin, temp4000, "", id100,
       refusal("path of the unzipped patch", temp4000 + "/" + id100.Details.ID.Value, pathTooLong)},
      {"/d", admin, "/tmp/run", "", id256,
       refusal("path of the unzipped patch", "/tmp/run/" + id256.Details.ID.Value, partTooLong)},
      {"/d", admin, tempForSpb, "", spb,
       refusal("path of the unzipped patch",
               tempForSpb + "/spb/binary_patches/linux64_patchlist.txt", pathTooLong)},
      {"/d", admin, tempForSpb, "", single, ""},
      {"/d", admin, "/tmp/run", "", longHome,
       refusal("OPatch path", home4085 + "/OPatch/opatch", pathTooLong)},
      {"/d", admin, "/tmp/run", fmwForBsu, smartUpdate,
       refusal("Smart Update path", fmwForBsu + "/utils/bsu/cache_dir", pathTooLong)},
      {"/d", admin, "/tmp/run", fmwForBsu, smartUpdateRemoval, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusalOf([&] {
                // Both domain homes get the same value and no managed servers are named, so only
                // the admin server's directory is built. With this version, the weblogic product
                // takes the bsu branch.
                CheckBeforeChanges(
                    {c.patch}, platformModel(domainHomes(c.domainHome, c.domainHome), c.server, {}),
                    c.tempDir, c.fmwHome, "11.1.1.7", "");
              }),
              c.printed)
        << c.printed;
}

}  // namespace
}  // namespace patch
