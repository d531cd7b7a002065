#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/testing.h"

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

using core::testing::ExpectExit;

}  // namespace wls::testing
