#pragma once

#include <string>
#include <sys/types.h>

namespace core {

// Reads a whole file. On failure returns false and sets error to a text such as
// "open fc.json: no such file or directory".
bool ReadFile(const std::string& path, std::string& content, std::string& error);

// Writes a whole file through a temporary file in the same directory and a rename, so that
// readers never see a half-written file. An existing file keeps its mode; a new one gets `mode`
// less the file-creation mask. Returns false and sets error on failure (nothing is left behind).
bool WriteFileAtomic(const std::string& path, const std::string& content, std::string& error,
                     mode_t mode = 0644);

// "<operation> <path>: <reason>" from errno, the shape of every file-system error we report.
std::string SystemErrorText(const std::string& operation, const std::string& path, int error);

}  // namespace core
