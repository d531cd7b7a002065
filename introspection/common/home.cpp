/*
 * Finds the current user's home directory through the user database and builds per-user override
 * paths below it. HomeDirectory and UserOverride both call whatever function SetHomeLookup last
 * installed; the default lookup is created on first use. UserOverride returns a path only when
 * stat succeeds on it.
 */
#include "introspection/common/home.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>
#include <vector>

namespace common {
namespace {

std::string homeFromUserDatabase() {
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it knows no limit, so 16384 bytes is then the starting size.
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r reports a buffer that is too small as ERANGE, and each retry doubles it (16384,
  // 32768, ...). Any other result ends the loop.
  while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  // found stays null when no entry matches or the lookup fails, which gives "".
  return found && found->pw_dir ? std::string(found->pw_dir) : std::string();
}

HomeLookup& homeLookup() {
  static HomeLookup lookup = homeFromUserDatabase;
  return lookup;
}

}  // namespace

std::string HomeDirectory() { return homeLookup()(); }

HomeLookup SetHomeLookup(HomeLookup lookup) {
  return std::exchange(homeLookup(), std::move(lookup));
}

std::optional<std::string> UserOverride(const std::string& fileName) {
  std::string home = HomeDirectory();
  if (home.empty()) return std::nullopt;
  std::string path =
      (std::filesystem::path(home) / ".vorq" / "introspection" / fileName).lexically_normal();
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return path;
}

}  // namespace common
