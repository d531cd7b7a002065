// The `opatch lsinventory` text as both programs read it: the patch agent's rule set (applied
// lines and description lines) and the SPARC edition's (applied lines only).
#include "apply/patch/opatch.h"
#include "fuzz/input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(fuzz::Text(data, size));
  patch::ParseInventory(text, patch::InventoryLines::AppliedAndDescription);
  patch::ParseInventory(text, patch::InventoryLines::AppliedOnly);
  return 0;
}
