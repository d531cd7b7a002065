// The text of Smart Update's `bsu.sh -view`, read for the applied patch ids.
#include "apply/bsu/bsu.h"
#include "fuzz/input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bsu::ParseView(std::string(fuzz::Text(data, size)));
  return 0;
}
