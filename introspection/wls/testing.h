#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/exit.h"

// Helpers for the tests of the domain reader, discovery and the generators:
// fixture domain homes copied into temporary directories, and capturing what a
// failing call prints.
namespace wls::testing {

// A temporary directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorq-wls-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    EXPECT_FALSE(path_.empty());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }

  // Writes `content` to `relative` below the directory, creating directories on
  // the way; returns the full path.
  std::string Write(const std::string& relative, const std::string& content) const {
    std::filesystem::path full = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << content;
    return full.string();
  }

 private:
  std::string path_;
};

// The directory of a fixture domain home in the source tree.
inline std::string FixtureDomain(const std::string& name) {
  return std::string(VORQ_SOURCE_DIR) + "/introspection/testdata/domains/" + name;
}

// Copies a fixture domain home into `dir` and returns the copy's path.
inline std::string CopyFixtureDomain(const std::string& name, const TempDir& dir) {
  std::string copy = dir.Path() + "/" + name;
  std::filesystem::copy(FixtureDomain(name), copy, std::filesystem::copy_options::recursive);
  return copy;
}

// Runs `call`, expecting it to end the process with `status`; returns what it
// printed.
template <class Call>
std::string ExpectExit(int status, Call call) {
  ::testing::internal::CaptureStdout();
  try {
    call();
    ADD_FAILURE() << "expected exit status " << status;
  } catch (const core::Exit& exit) {
    EXPECT_EQ(exit.status, status);
  }
  return ::testing::internal::GetCapturedStdout();
}

}  // namespace wls::testing
