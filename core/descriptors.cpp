#include "core/descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace core {

void OpenNullOnClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower descriptors are open by now, so open() takes exactly this one. When even the null
    // device cannot be opened there is nothing better to do: the descriptor stays closed.
    int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

}  // namespace core
