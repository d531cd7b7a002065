#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/exit.h"

// For tests of code that ends the process by throwing core::Exit.
namespace core::testing {

// Runs `call`, expecting it to end the process with `status`; returns what it printed on
// standard output.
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

}  // namespace core::testing
