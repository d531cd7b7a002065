// Starts a program as the end-to-end tests need and the harness cannot: with some of the standard
// descriptors closed, or with a group of its own, so that every directory the program makes in a
// shared place such as /tmp can be told from those of other processes by its group.
//
//   launch [-close FD]... [-group GID] PROGRAM [ARGUMENTS...]
//
// Ends with status 125 when the group cannot be taken (only root may), 127 when PROGRAM cannot
// be started.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  int next = 1;
  for (; next + 1 < argc && argv[next][0] == '-'; next += 2) {
    if (std::strcmp(argv[next], "-close") == 0) {
      ::close(std::atoi(argv[next + 1]));
    } else if (std::strcmp(argv[next], "-group") == 0) {
      if (::setgid(static_cast<gid_t>(std::strtoul(argv[next + 1], nullptr, 10))) != 0) return 125;
    } else {
      return 2;
    }
  }
  if (next >= argc) return 2;
  ::execv(argv[next], argv + next);
  return 127;
}
