/*
 * Checks EmptyDirRemover against real directories under the test framework's temporary directory.
 * The guarded directory must go whether its scope ends normally or by either kind of exception,
 * and must stay when it holds a file.
 */
#include "core/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/exit.h"

namespace core {
namespace {

namespace fs = std::filesystem;

class EmptyDirRemoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time from sharing one
    // root.
    root = fs::path(::testing::TempDir()) / ("vorq-temp-dir-" + std::to_string(::getpid()));
    fs::create_directories(root / "run");
  }
  // remove_all clears whatever a test kept, including the directory that the second test leaves in
  // place.
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

TEST_F(EmptyDirRemoverTest, RemovesTheDirectoryWhenEmptyHoweverTheScopeEnds) {
  // One ending per way a scope can be left: falling off its end, the Exit that ends the process
  // with a status, and any other exception.
  const std::pair<const char*, void (*)()> endings[] = {
      {"normally", [] {}},
      {"with an exit status", [] { throw Exit{255}; }},
      {"with an unexpected error", [] { throw std::runtime_error("broken"); }},
  };
  for (const auto& [how, end] : endings) {
    // Each pass needs the directory again, because the pass before removed it; SetUp created it
    // only once.
    fs::create_directories(root / "run");
    try {
      // The remover lives inside the try, so its destructor runs during unwinding, before the
      // catch swallows the exception.
      EmptyDirRemover remover((root / "run").string());
      end();
    } catch (...) {
    }
    // `how` names the failing ending, since all three passes share this one expectation.
    EXPECT_FALSE(fs::exists(root / "run")) << how;
  }
}

TEST_F(EmptyDirRemoverTest, KeepsADirectoryThatHoldsSomething) {
  // A file nested two levels down keeps "run" non-empty, so rmdir on it must fail and leave the
  // whole tree in place.
  fs::create_directories(root / "run" / "12345" / "etc");
  std::ofstream(root / "run" / "12345" / "etc" / "inventory.xml") << "<patch/>";
  { EmptyDirRemover remover((root / "run").string()); }
  EXPECT_TRUE(fs::exists(root / "run" / "12345" / "etc" / "inventory.xml"));
}

}  // namespace
}  // namespace core
