#pragma once

#include <string_view>

namespace core {

// Writes to standard output and flushes at once, so that our lines and those of the child
// processes we start appear in the order they were produced.
void Print(std::string_view text);

// Writes to standard error and flushes.
void PrintError(std::string_view text);

}  // namespace core
