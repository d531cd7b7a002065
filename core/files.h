#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace core {

// Texts that become paths or arguments of system calls. Every such call reads a text only up to
// its first NUL, so a text holding one would silently name something else: it is refused instead.
bool HoldsNul(std::string_view text);

// A control character: U+0000 to U+001F, U+007F, or U+0080 to U+009F (written in UTF-8).
bool HoldsControlCharacter(std::string_view text);

// The text with every control character written as \u00XX, for messages that show a path or an
// argument as it stands, NULs included.
std::string Escaped(std::string_view text);

// Reads a whole regular file. On failure returns false and sets error to a text such as
// "open fc.json: no such file or directory"; a path holding a NUL is an invalid argument. Anything
// else, a named pipe or a device, is refused without waiting on it ("read fc.json: is a named
// pipe, not a regular file").
bool ReadFile(const std::string& path, std::string& content, std::string& error);

// Writes a whole file through a temporary file in the same directory and a rename, so that
// readers never see a half-written file. An existing file keeps its permission bits (never its
// set-user-id, set-group-id or sticky bit); a new one gets `mode` less the file-creation mask.
// Returns false and sets error on failure (nothing is left behind).
bool WriteFileAtomic(const std::string& path, const std::string& content, std::string& error,
                     mode_t mode = 0644);

// "<operation> <path>: <reason>" from errno, the shape of every file-system error we report.
std::string SystemErrorText(const std::string& operation, const std::string& path, int error);

}  // namespace core
