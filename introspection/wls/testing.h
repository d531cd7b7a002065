#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/exit.h"

// Helpers for the tests of the domain reader, discovery and the generators: the fixture domain
// homes, and capturing what a failing call prints.
namespace wls::testing {

// The directory of a fixture domain home in the source tree.
inline std::string FixtureDomain(const std::string& name) {
  return std::string(VORQ_SOURCE_DIR) + "/introspection/testdata/domains/" + name;
}

// Copies a fixture domain home into the directory `parent` and returns the copy's path.
inline std::string CopyFixtureDomain(const std::string& name, const std::string& parent) {
  std::string copy = parent + "/" + name;
  std::filesystem::copy(FixtureDomain(name), copy, std::filesystem::copy_options::recursive);
  return copy;
}

// Runs `call`, expecting it to end the process with `status`; returns what it printed.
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
