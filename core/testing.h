#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <string>

#include "core/exit.h"

// For tests of code that ends the process by throwing core::Exit, and of code that must not use
// stack in proportion to its input; and what tests of printed text share.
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

// Runs `call` on a thread of its own with a stack of 256 KiB, a small part of what a process's
// main thread has: code whose stack use grows with the nesting of its input crashes there on
// input that the main thread would still get through. An exception `call` throws is thrown on
// here.
inline void RunOnSmallStack(const std::function<void()>& call) {
  constexpr size_t kBytes = 256 * 1024;
  struct Work {
    const std::function<void()>& call;
    std::exception_ptr failure;
  } work{call, nullptr};
  auto run = [](void* argument) -> void* {
    auto* work = static_cast<Work*>(argument);
    try {
      work->call();
    } catch (...) {
      work->failure = std::current_exception();
    }
    return nullptr;
  };
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kBytes);
  pthread_t thread;
  int started = pthread_create(&thread, &attributes, run, &work);
  pthread_attr_destroy(&attributes);
  ASSERT_EQ(started, 0) << "cannot start a thread with a stack of " << kBytes << " bytes";
  pthread_join(thread, nullptr);
  if (work.failure) std::rethrow_exception(work.failure);
}

// The text of `levels` JSON objects one inside the other: {"g":{"g":...{}...}}.
inline std::string NestedObjects(size_t levels) {
  std::string text;
  for (size_t i = 1; i < levels; ++i) text += R"({"g":)";
  return text + "{}" + std::string(levels - 1, '}');
}

// How many times `part` stands in `text`, overlapping ones included.
inline size_t TimesIn(const std::string& text, const std::string& part) {
  size_t times = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++times;
  return times;
}

}  // namespace core::testing
