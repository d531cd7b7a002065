#include "apply/patch/safety.h"

#include <gtest/gtest.h>

namespace patch {
namespace {

TEST(Safety, PatchIds) {
  for (const char* ok : {"30965714", "2LZX", "p_1.2-x"}) EXPECT_EQ(UnsafePatchId(ok), "") << ok;
  for (const char* bad : {"", ".", "..", "-rf", "a/b", "a,b", "a b", "a\tb", "a\nb"})
    EXPECT_NE(UnsafePatchId(bad), "") << bad;
}

TEST(Safety, SubPathsArchivesAndServerNames) {
  for (const char* ok : {"", "spb", "a/b", "a..b"}) EXPECT_EQ(UnsafeSubPath(ok), "") << ok;
  for (const char* bad : {"/etc", "..", "a/../b", "a/..", "a b"}) EXPECT_NE(UnsafeSubPath(bad), "") << bad;
  EXPECT_EQ(UnsafeArchive("/p/1.zip"), "");
  EXPECT_NE(UnsafeArchive("-o.zip"), "");
  EXPECT_NE(UnsafeArchive(""), "");
  EXPECT_EQ(UnsafeServerName("AdminServer"), "");
  for (const char* bad : {"", ".", "..", "../x", "a/b"}) EXPECT_NE(UnsafeServerName(bad), "") << bad;
}

}  // namespace
}  // namespace patch
