#include "core/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace core {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vorq-files-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST_F(FilesTest, WritesWholeAndReadsBack) {
  std::string error, content;
  ASSERT_TRUE(WriteFileAtomic(dir / "a.json", "{}", error)) << error;
  ASSERT_TRUE(ReadFile(dir / "a.json", content, error));
  EXPECT_EQ(content, "{}");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, NewFileGetsModeLessMaskExistingKeepsItsMode) {
  std::string error;
  mode_t old = ::umask(022);
  ASSERT_TRUE(WriteFileAtomic(dir / "new", "x", error, 0666));
  EXPECT_EQ(modeOf(dir / "new"), 0644u);
  ::chmod((dir / "new").c_str(), 0600);
  ASSERT_TRUE(WriteFileAtomic(dir / "new", "y", error));
  EXPECT_EQ(modeOf(dir / "new"), 0600u);
  ::umask(old);
}

TEST_F(FilesTest, FailuresLeaveNothingBehindAndSayWhy) {
  std::string error, content;
  EXPECT_FALSE(ReadFile(dir / "missing", content, error));
  EXPECT_EQ(error, "open " + (dir / "missing").string() + ": no such file or directory");
  fs::create_directory(dir / "adir");
  EXPECT_FALSE(WriteFileAtomic(dir / "adir", "x", error));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace core
