/*
 * Writes log lines to one process-wide stream, standard error by default, each optionally prefixed
 * with the local date and time and flushed at once. EndRun logs a final reason, repeats it on
 * standard error when the log goes elsewhere, and throws core::Exit with status 255.
 */
#include "core/log.h"

#include <ctime>
#include <string>

#include "core/console.h"
#include "core/exit.h"

namespace core::log {

namespace {
std::FILE* output = nullptr;  // nullptr means standard error
bool dateTimePrefix = true;

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S ", &local);
  return buffer;
}

std::string asLine(std::string_view message) {
  std::string line(message);
  // An empty message still yields one line, a bare line break.
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  return line;
}
}  // namespace

void SetOutput(std::FILE* stream) { output = stream; }

void SetDateTimePrefix(bool on) { dateTimePrefix = on; }

void Print(std::string_view message) {
  std::string line = (dateTimePrefix ? timestamp() : std::string()) + asLine(message);
  std::FILE* stream = output ? output : stderr;
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

void EndRun(std::string_view message) {
  Print(message);
  // Output is null exactly when Print already wrote to standard error, so the reason never appears
  // twice there.
  if (output) PrintError(asLine(message));
  throw Exit{255};
}

}  // namespace core::log
