/*
 * Makes and removes a run's private temporary directory. The absolute parent plus a six-X pattern
 * is handed to mkdtemp, which fills in the X's in the string and creates the directory. The same
 * pattern, built without mkdtemp, lets paths below it be checked beforehand.
 */
#include "sparc-edition/temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/console.h"
#include "core/exit.h"
#include "core/files.h"

namespace sparc {

namespace {

// Absolute, so that no path built on it can be taken for an option by unzip or rm.
std::string patternBelow(const std::string& parent, std::error_code& error) {
  return (std::filesystem::absolute(parent, error) / "apply-XXXXXX").string();
}

}  // namespace

std::string PrivateTempDirPattern(const std::string& parent) {
  if (parent.empty()) return "";
  std::error_code ignored;  // MakePrivateTempDir reports it
  return patternBelow(parent, ignored);
}

std::string MakePrivateTempDir(const std::string& parent) {
  std::error_code error;
  std::string pattern = patternBelow(parent, error);
  if (error || ::mkdtemp(pattern.data()) == nullptr) {
    // If making the path absolute failed, that failure's own code is reported; otherwise the errno
    // left by mkdtemp is used.
    int reason = error ? error.value() : errno;
    core::Print("Cannot make a temporary directory: " +
                core::SystemErrorText("mkdtemp", parent, reason) + "\n");
    throw core::Exit{255};
  }
  return pattern;
}

void RemovePrivateTempDir(const std::string& dir) {
  std::error_code error;
  std::filesystem::remove_all(dir, error);
  if (error)
    core::Print("Could not remove the temporary directory " + dir + ": " + error.message() + "\n");
}

}  // namespace sparc
