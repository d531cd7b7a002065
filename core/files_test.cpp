/*
 * Exercises ReadFile, WriteFileAtomic and the text helpers in a scratch directory, one per test
 * process, removed after each test. Writing tests read permissions through modeOf and count
 * directory entries to show that no temporary file from WriteFileAtomic stays behind. Reading
 * tests check that paths holding a NUL and files that are not regular are refused, with the exact
 * error text.
 */
#include "core/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "core/fifo_testing.h"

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
  // Masking with 07777 keeps the set-user-id, set-group-id and sticky bits, so the tests can see
  // that WriteFileAtomic drops them.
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
  // With the mask fixed at 022, 0666 & ~022 gives 0644; the later write passes the default 0644
  // yet keeps the file's own 0600.
  mode_t old = ::umask(022);
  ASSERT_TRUE(WriteFileAtomic(dir / "new", "x", error, 0666));
  EXPECT_EQ(modeOf(dir / "new"), 0644u);
  ::chmod((dir / "new").c_str(), 0600);
  ASSERT_TRUE(WriteFileAtomic(dir / "new", "y", error));
  EXPECT_EQ(modeOf(dir / "new"), 0600u);
  ::umask(old);
}

TEST_F(FilesTest, ReplacedFileKeepsOnlyItsPermissionBits) {
  std::string error;
  ASSERT_TRUE(WriteFileAtomic(dir / "out", "x", error));
  // 06755 adds set-user-id and set-group-id to 0755, and only 0755 must survive the rewrite;
  // likewise 01640 with the sticky bit becomes 0640.
  ASSERT_EQ(::chmod((dir / "out").c_str(), 06755), 0);
  ASSERT_TRUE(WriteFileAtomic(dir / "out", "y", error)) << error;
  EXPECT_EQ(modeOf(dir / "out"), 0755u);
  ASSERT_EQ(::chmod((dir / "out").c_str(), 01640), 0);
  ASSERT_TRUE(WriteFileAtomic(dir / "out", "z", error)) << error;
  EXPECT_EQ(modeOf(dir / "out"), 0640u);
}

TEST_F(FilesTest, PathHoldingANulIsRefusedNotCutShort) {
  std::string error, content;
  const std::string cut = (dir / "a").string();
  ASSERT_TRUE(WriteFileAtomic(cut, "kept", error));
  // The six-byte literal puts a real NUL after the path, so a system call would read only up to it
  // and reach the file holding "kept".
  const std::string withNul = cut + std::string("\0.json", 6);
  EXPECT_FALSE(WriteFileAtomic(withNul, "lost", error));
  EXPECT_EQ(error, "write " + cut + "\\u0000.json: invalid argument");
  EXPECT_FALSE(ReadFile(withNul, content, error));
  EXPECT_EQ(error, "open " + cut + "\\u0000.json: invalid argument");
  ASSERT_TRUE(ReadFile(cut, content, error));
  EXPECT_EQ(content, "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(Texts, NulsAndControlCharactersAreFoundAndShown) {
  using namespace std::string_literals;
  EXPECT_TRUE(HoldsNul("a\0b"s));
  EXPECT_FALSE(HoldsNul("a b"));
  for (const std::string& text : {"a\0"s, "\t"s, "a\x7f"s, "\xc2\x80"s, "x\xc2\x9fy"s})
    EXPECT_TRUE(HoldsControlCharacter(text)) << Escaped(text);
  // A lone trailing C2 byte, and C2 followed by A0, lie outside the C1 range; only C2 followed by
  // 80 to 9F counts.
  for (const std::string& text : {""s, "caf\xc3\xa9 /x"s, "\xc2\xa0"s, "\xc2"s})
    EXPECT_FALSE(HoldsControlCharacter(text)) << text;
  EXPECT_EQ(Escaped("/d\0\n\x7f\xc2\x85\xc3\xa9"s), "/d\\u0000\\u000a\\u007f\\u0085\xc3\xa9");
}

TEST_F(FilesTest, FailuresLeaveNothingBehindAndSayWhy) {
  std::string error, content;
  EXPECT_FALSE(ReadFile(dir / "missing", content, error));
  EXPECT_EQ(error, "open " + (dir / "missing").string() + ": no such file or directory");
  fs::create_directory(dir / "adir");
  // Renaming the temporary file onto a directory fails; the single entry left, adir itself, shows
  // that the temporary file was removed.
  EXPECT_FALSE(WriteFileAtomic(dir / "adir", "x", error));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, OnlyRegularFilesAreRead) {
  // A named pipe without a writer would keep its reader waiting for ever.
  const fs::path pipe = dir / "pipe", directory = dir / "adir";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directory(directory);
  // After five seconds the unblocker lets a reader stuck on the pipe go on, so a ReadFile that
  // waits fails the two-second check below instead of hanging the test.
  testing::FifoUnblocker unblocker(pipe, std::chrono::seconds(5));
  const std::pair<std::string, std::string> cases[] = {
      {pipe, "read " + pipe.string() + ": is a named pipe, not a regular file"},
      {"/dev/null", "read /dev/null: is a character device, not a regular file"},
      {directory, "read " + directory.string() + ": is a directory"},
  };
  const auto started = std::chrono::steady_clock::now();
  for (const auto& [path, expected] : cases) {
    std::string content, error;
    EXPECT_FALSE(ReadFile(path, content, error)) << path;
    EXPECT_EQ(error, expected);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

}  // namespace
}  // namespace core
