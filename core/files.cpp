#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace core {

std::string SystemErrorText(const std::string& operation, const std::string& path, int error) {
  std::string reason = std::strerror(error);
  if (!reason.empty())
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  return operation + " " + path + ": " + reason;
}

namespace {

// The length in bytes of the control character at `at`, 0 when there is none.
size_t controlCharacterLength(std::string_view text, size_t at) {
  auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x20 || byte == 0x7f) return 1;
  if (byte != 0xc2 || at + 1 >= text.size()) return 0;
  auto next = static_cast<unsigned char>(text[at + 1]);
  return next >= 0x80 && next <= 0x9f ? 2 : 0;
}

}  // namespace

bool HoldsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

bool HoldsControlCharacter(std::string_view text) {
  for (size_t at = 0; at < text.size(); ++at)
    if (controlCharacterLength(text, at) > 0) return true;
  return false;
}

std::string Escaped(std::string_view text) {
  std::string shown;
  for (size_t at = 0; at < text.size(); ++at) {
    size_t length = controlCharacterLength(text, at);
    if (length == 0) {
      shown += text[at];
      continue;
    }
    unsigned code = static_cast<unsigned char>(text[at + length - 1]);
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", code);
    shown += escape;
    at += length - 1;
  }
  return shown;
}

namespace {

// What a file that is not a regular one is, for the message that refuses it.
const char* kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "a special file";
}

// Reads on `fd` wait for data again, as they do on a file opened without O_NONBLOCK.
bool makeBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Opens a file for reading, refusing anything but a regular file. The open does not wait: a named
// pipe without a writer would otherwise hold the caller for ever, before any check could refuse it.
int openRegularFile(const std::string& path, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = SystemErrorText("open", path, errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = SystemErrorText("read", path, errno);
  } else if (S_ISDIR(info.st_mode)) {
    error = SystemErrorText("read", path, EISDIR);
  } else if (!S_ISREG(info.st_mode)) {
    error = "read " + path + ": is " + kindOf(info.st_mode) + ", not a regular file";
  } else if (!makeBlocking(fd)) {
    error = SystemErrorText("read", path, errno);
  } else {
    return fd;
  }
  ::close(fd);
  return -1;
}

}  // namespace

bool ReadFile(const std::string& path, std::string& content, std::string& error) {
  if (HoldsNul(path)) {
    error = SystemErrorText("open", Escaped(path), EINVAL);
    return false;
  }
  int fd = openRegularFile(path, error);
  if (fd < 0) return false;
  content.clear();
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = SystemErrorText("read", path, errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

namespace {
mode_t currentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

bool writeAll(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

bool WriteFileAtomic(const std::string& path, const std::string& content, std::string& error,
                     mode_t mode) {
  if (HoldsNul(path)) {
    error = SystemErrorText("write", Escaped(path), EINVAL);
    return false;
  }
  struct stat existing {};
  // Only the permission bits: a set-user-id bit carried over would make our output a program
  // that runs as its owner.
  mode_t finalMode =
      ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 0777) : (mode & ~currentUmask());
  std::filesystem::path target(path);
  std::string pattern =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = SystemErrorText("open", path, errno);
    return false;
  }
  bool ok = writeAll(fd, content) && ::fchmod(fd, finalMode) == 0;
  int savedErrno = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (ok && ::rename(temp.data(), path.c_str()) != 0) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    ::unlink(temp.data());
    error = SystemErrorText("write", path, savedErrno);
  }
  return ok;
}

}  // namespace core
