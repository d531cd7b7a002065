// The command line of `apply`: the input is its arguments, separated by NUL bytes (an argument
// cannot hold one). A bad flag or a help request ends with status 2 and nothing else.
#include "core/exit.h"
#include "fuzz/input.h"
#include "sparc-edition/flags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> args =
      size == 0 ? std::vector<std::string>() : fuzz::Split(fuzz::Text(data, size), {"\0", 1});
  try {
    sparc::ParseFlags("apply", args);
  } catch (const core::Exit& exit) {
    if (exit.status != 2) __builtin_trap();
  }
  return 0;
}
