// The drift comparison of `check`: the input holds the platform model (fc.json), the introspected
// environment and the blueprint, separated by lines "%%". The blueprint is read from a file: an
// in-memory file of this process, so that no input touches the disk.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "apply/drift/drift.h"
#include "fuzz/input.h"

namespace {

int blueprintFd = -1;

void replaceBlueprint(std::string_view text) {
  if (::ftruncate(blueprintFd, 0) != 0 ||
      ::pwrite(blueprintFd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  blueprintFd = ::memfd_create("blueprint", MFD_CLOEXEC);
  if (blueprintFd < 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> documents = fuzz::Split(fuzz::Text(data, size), "\n%%\n");
  documents.resize(3);
  replaceBlueprint(documents[2]);
  drift::Check(documents[0], documents[1], "/proc/self/fd/" + std::to_string(blueprintFd));
  return 0;
}
