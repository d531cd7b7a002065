#pragma once

#include <cstdio>
#include <string_view>

namespace core::log {

// The process-wide logger. It starts on standard error with a date-and-time prefix; the patch
// run points it at its log file with the prefix switched off.
void SetOutput(std::FILE* stream);
void SetDateTimePrefix(bool on);

// Writes the message as composed, adding a line break only when it does not end with one.
void Print(std::string_view message);

// Ends the run with status 255 (core::Exit) for the reason in `message`: logged like any line, and
// written to standard error as well unless the log is standard error already, so that the console
// says why the run ended.
[[noreturn]] void EndRun(std::string_view message);

}  // namespace core::log
