/*
 * Test helpers that report problems through ADD_FAILURE instead of throwing, so a test goes on.
 * ScratchWorkDir makes a fresh temporary directory the working directory and points the home
 * lookup at its home subdirectory; its destructor restores both. JavaStartCounter puts a java
 * script first on PATH that appends one line to a count file, then execs the real java.
 * ParseFragments and SourceFile read generator output and files of the source tree.
 */
#include "introspection/common/testing.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/files.h"
#include "core/process.h"

namespace common::testing {
namespace fs = std::filesystem;

ScratchWorkDir::ScratchWorkDir() {
  // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is passed as a
  // writable buffer.
  std::string pattern = (fs::temp_directory_path() / "vorq-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
  previousDir_ = fs::current_path().string();
  fs::current_path(path_);
  std::string home = Home();
  // The lambda captures home by value, so it stays valid for as long as it is installed.
  previousHome_ = SetHomeLookup([home] { return home; });
}

// The lookup and the working directory are restored before the tree is removed, so the process is
// not left inside a removed directory.
ScratchWorkDir::~ScratchWorkDir() {
  SetHomeLookup(previousHome_);
  fs::current_path(previousDir_);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ScratchWorkDir::Write(const std::string& relativePath,
                                  const std::string& content) const {
  fs::path path = fs::path(path_) / relativePath;
  fs::create_directories(path.parent_path());
  std::string error;
  if (!core::WriteFileAtomic(path.string(), content, error)) ADD_FAILURE() << error;
  return path.string();
}

namespace {
std::string realJava() {
  core::process::Result found =
      core::process::RunCaptured({.exe = "sh", .args = {"-c", "command -v java"}});
  // command -v prints the path followed by a newline, and only the first line is kept.
  std::string path = found.out.substr(0, found.out.find('\n'));
  if (path.empty()) ADD_FAILURE() << "no java on PATH";
  return path;
}
}  // namespace

JavaStartCounter::JavaStartCounter(const std::string& dir) {
  fs::path bin = fs::path(dir) / "counting-java";
  fs::create_directories(bin);
  countFile_ = (bin / "starts").string();
  std::string script =
      "#!/bin/sh\necho start >>'" + countFile_ + "'\nexec '" + realJava() + "' \"$@\"\n";
  std::string error;
  if (!core::WriteFileAtomic((bin / "java").string(), script, error, 0755)) ADD_FAILURE() << error;
  const char* path = ::getenv("PATH");
  previousPath_ = path ? path : "";
  ::setenv("PATH", (bin.string() + ":" + previousPath_).c_str(), 1);
}

JavaStartCounter::~JavaStartCounter() { ::setenv("PATH", previousPath_.c_str(), 1); }

int JavaStartCounter::Starts() const {
  std::string content, error;
  if (!core::ReadFile(countFile_, content, error)) return 0;
  int starts = 0;
  // Each start appends one "start\n" line, so counting newlines counts starts. A count file that
  // does not exist yet means 0.
  for (char c : content) starts += c == '\n';
  return starts;
}

core::json::Value ParseFragments(const std::string& text) {
  std::string body = text;
  while (!body.empty() && (body.back() == '\n' || body.back() == ',')) body.pop_back();
  return core::json::Parse("{" + body + "}");
}

std::string SourceFile(const std::string& relativePath) {
  std::string content, error;
  if (!core::ReadFile(std::string(VORQ_SOURCE_DIR) + "/" + relativePath, content, error)) {
    ADD_FAILURE() << error;
  }
  return content;
}

}  // namespace common::testing
