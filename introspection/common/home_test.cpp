/*
 * Tests that the home directory ignores $HOME, and that UserOverride names a file only when it
 * exists below a known home.
 */
#include "introspection/common/home.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "introspection/common/testing.h"

namespace common {
namespace {

TEST(HomeDirectory, ComesFromTheUserDatabaseNotFromTheEnvironment) {
  passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  // getenv may return null, which is kept as "". HOME is restored afterwards so later tests see
  // the environment unchanged.
  std::string saved = ::getenv("HOME") ? ::getenv("HOME") : "";
  ::setenv("HOME", "/nonexistent-home", 1);
  EXPECT_EQ(HomeDirectory(), entry->pw_dir);
  ::setenv("HOME", saved.c_str(), 1);
}

TEST(UserOverride, NamesTheFileOnlyWhenItExists) {
  testing::ScratchWorkDir dir;
  EXPECT_FALSE(UserOverride("config2vorq.xslt"));
  dir.Write("home/.vorq/introspection/other.xslt", "x");
  EXPECT_FALSE(UserOverride("config2vorq.xslt"));
  std::string path = dir.Write("home/.vorq/introspection/config2vorq.xslt", "x");
  EXPECT_EQ(UserOverride("config2vorq.xslt"), path);
  // The leading "./" is removed by lexically_normal, so both spellings give the same path.
  EXPECT_EQ(UserOverride("./config2vorq.xslt"), path);  // the path is cleaned
}

TEST(UserOverride, NoneWithoutAKnownHome) {
  HomeLookup previous = SetHomeLookup([] { return std::string(); });
  EXPECT_FALSE(UserOverride("products.json"));
  // Putting the previous lookup back keeps later tests on their own home.
  SetHomeLookup(previous);
}

}  // namespace
}  // namespace common
