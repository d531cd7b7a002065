#include "apply/patch/safety.h"

#include <gtest/gtest.h>
#include <limits.h>

#include "core/testing.h"

namespace patch {
namespace {

using namespace std::string_literals;

TEST(Safety, PatchIds) {
  for (const char* ok : {"30965714", "2LZX", "p_1.2-x"}) EXPECT_EQ(UnsafePatchId(ok), "") << ok;
  for (const std::string& bad : {""s, "."s, ".."s, "-rf"s, "a/b"s, "a,b"s, "a b"s, "a\tb"s, "a\nb"s,
                                 "1\0"s, "1\xc2\x85"s})
    EXPECT_NE(UnsafePatchId(bad), "") << bad;
}

TEST(Safety, SubPathsArchivesAndServerNames) {
  for (const char* ok : {"", "spb", "a/b", "a..b"}) EXPECT_EQ(UnsafeSubPath(ok), "") << ok;
  for (const std::string& bad : {"/etc"s, ".."s, "a/../b"s, "a/.."s, "a b"s, "spb\0/x"s, std::string(PATH_MAX, 'a')})
    EXPECT_NE(UnsafeSubPath(bad), "") << bad;
  for (const char* ok : {"/p/1.zip", "/p/caf\xc3\xa9 x.zip"}) EXPECT_EQ(UnsafeArchive(ok), "") << ok;
  for (const std::string& bad : {"-o.zip"s, ""s, "x.zip\0junk"s, "/p/*.zip"s, "/p/?.zip"s, "/p/[ab].zip"s,
                                 "/p/\x7f.zip"s, "/" + std::string(PATH_MAX, 'a')})
    EXPECT_NE(UnsafeArchive(bad), "") << bad;
  for (const std::string& ok : {"AdminServer"s, "ms 1"s, std::string(255, 's')})
    EXPECT_EQ(UnsafeServerName(ok), "") << ok;
  for (const std::string& bad : {""s, "."s, ".."s, "../x"s, "a/b"s, "AdminServer\0"s, "ms\n1"s, std::string(256, 's')})
    EXPECT_NE(UnsafeServerName(bad), "") << bad;
}

TEST(Safety, PathsHaveNoControlCharacterAndFitTheSystemLimit) {
  for (const std::string& ok : {""s, "/u01/oracle home"s, "/caf\xc3\xa9"s, std::string(PATH_MAX - 1, 'a')})
    EXPECT_EQ(UnsafePath(ok), "") << ok;
  EXPECT_EQ(UnsafePath("/usr/bin/touch\0"s), "it contains control characters");
  EXPECT_EQ(UnsafePath("/a\x1b[0m"s), "it contains control characters");
  EXPECT_EQ(UnsafePath(std::string(PATH_MAX, 'a')),
            "it is longer than the " + std::to_string(PATH_MAX - 1) + " bytes a path may have");
}

TEST(Safety, InventoryIsNeverReadFromAnUnsafeHome) {
  CheckBeforeInventory("/u01/fmw", "", "P: ");
  EXPECT_EQ(core::testing::ExpectExit(255, [] { CheckBeforeInventory("/usr/bin/touch\0"s, "/mw", "P: "); }),
            "P: Refusing to change anything: home \"/usr/bin/touch\\u0000\" is unsafe (it contains control "
            "characters)\n");
  EXPECT_EQ(core::testing::ExpectExit(255, [] { CheckBeforeInventory("/u01/wls", "/mw\0x"s, ""); }),
            "Refusing to change anything: Fusion Middleware home \"/mw\\u0000x\" is unsafe (it contains "
            "control characters)\n");
}

TEST(Safety, OneProductIdNamesOneHome) {
  ProductHomes homes("P: ");
  homes.Add("zqj.def.Product-soa", "/soa");
  homes.Add("zqj.def.Product-soa", "/soa");
  homes.Add("zqj.def.Product-wls", "/soa");
  EXPECT_EQ(core::testing::ExpectExit(255, [&] { homes.Add("zqj.def.Product-soa", "/soa2"); }),
            "P: Refusing to change anything: the product node templates with id \"zqj.def.Product-soa\" "
            "name two homes, \"/soa\" and \"/soa2\"\n");
}

}  // namespace
}  // namespace patch
