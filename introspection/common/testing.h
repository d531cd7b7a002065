#pragma once

#include <string>

#include "core/json.h"
#include "introspection/common/home.h"

// Test support for the packages that run stylesheets.
namespace common::testing {

// A fresh temporary directory made the working directory, with a home directory of its own
// (<dir>/home, not created) in place of the user database's; all undone on destruction.
class ScratchWorkDir {
 public:
  ScratchWorkDir();
  ~ScratchWorkDir();
  ScratchWorkDir(const ScratchWorkDir&) = delete;
  ScratchWorkDir& operator=(const ScratchWorkDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string Home() const { return path_ + "/home"; }
  // Writes a file below the directory (creating its parent directories); returns its path.
  std::string Write(const std::string& relativePath, const std::string& content) const;

 private:
  std::string path_;
  std::string previousDir_;
  HomeLookup previousHome_;
};

// Puts a "java" first on PATH that counts its starts and hands over to the real one.
class JavaStartCounter {
 public:
  explicit JavaStartCounter(const std::string& dir);
  ~JavaStartCounter();
  JavaStartCounter(const JavaStartCounter&) = delete;
  JavaStartCounter& operator=(const JavaStartCounter&) = delete;

  int Starts() const;

 private:
  std::string countFile_;
  std::string previousPath_;
};

// Generator output ("key":{...},"key":{...},) parsed as one JSON object.
core::json::Value ParseFragments(const std::string& text);

// The bytes of a file of the source tree, e.g. "introspection/data/jdbc2vorq.xslt".
std::string SourceFile(const std::string& relativePath);

}  // namespace common::testing
