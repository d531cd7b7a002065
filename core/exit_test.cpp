/*
 * Checks that ExitOnUnexpectedError, called from a catch-all handler, prints one line with a
 * standard exception's what() text, or "unknown exception" for any other type, and returns 255.
 */
#include "core/exit.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace core {
namespace {

TEST(ExitOnUnexpectedError, NamesTheExceptionOnOneLineWithStatus255) {
  struct NotAStandardException {};
  const std::pair<void (*)(), const char*> cases[] = {
      {[] { throw std::out_of_range("number overflow"); }, "Unexpected error: number overflow\n"},
      {[] { throw NotAStandardException{}; }, "Unexpected error: unknown exception\n"},
  };
  for (const auto& [fail, expected] : cases) {
    ::testing::internal::CaptureStdout();
    int status = 0;
    try {
      fail();
    } catch (...) {
      // The call must stay inside the catch block, since ExitOnUnexpectedError rethrows the
      // exception being handled to learn its type.
      status = ExitOnUnexpectedError();
    }
    EXPECT_EQ(status, 255);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected);
  }
}

}  // namespace
}  // namespace core
