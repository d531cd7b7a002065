#pragma once

#include <cstdio>
#include <exception>

namespace core {

// Thrown where the program must end with a status; caught only in main, after output is flushed.
// Deliberately not derived from std::exception so that generic handlers do not swallow it.
struct Exit {
  int status;
};

// For main, inside a catch-all handler: an exception that nothing else handled ends the program
// with one line naming it and status 255, instead of an abort.
inline int ExitOnUnexpectedError() {
  const char* what = "unknown exception";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  std::printf("Unexpected error: %s\n", what);
  std::fflush(nullptr);
  return 255;
}

}  // namespace core
