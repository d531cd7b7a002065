/*
 * Print and PrintError both pass through writeAll, which writes the bytes unformatted and flushes
 * that stream straight away.
 */
#include "core/console.h"

#include <cstdio>

namespace core {

namespace {
void writeAll(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}
}  // namespace

void Print(std::string_view text) { writeAll(stdout, text); }

void PrintError(std::string_view text) { writeAll(stderr, text); }

}  // namespace core
