#pragma once

namespace core {

// Thrown where the program must end with a status; caught only in main, after output is flushed.
// Deliberately not derived from std::exception so that generic handlers do not swallow it.
struct Exit {
  int status;
};

}  // namespace core
