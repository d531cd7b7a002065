/*
 * Maps SPARC single-patch steps onto the patch library. Unzip and cleanup run commands through
 * patch::runner inside patch::TempDir, which must be set first, and Introspect and Exists read the
 * applied lines of the inventory listing.
 */
#include "sparc-edition/patch/opatch.h"

#include <algorithm>

#include "apply/patch/opatch.h"
#include "apply/patch/runner.h"
#include "core/console.h"

namespace sparc_patch {

bool Verbose = false;

namespace {

std::vector<std::string> appliedPatches(const std::string& lsinventoryText) {
  return patch::ParseInventory(lsinventoryText, patch::InventoryLines::AppliedOnly);
}

}  // namespace

void Unzip(const std::string& /*id*/, const std::string& file) {
  // -o overwrites files already there without asking.
  patch::runner->Run("unzip", {"-o", file, "-d", patch::TempDir});
}

void Run(const std::string& id, const std::string& home) { patch::ApplySinglePatch(id, home); }

void Rollback(const std::string& id, const std::string& home) {
  patch::RollbackSinglePatch(id, home);
}

std::vector<std::string> Introspect(const std::string& home) {
  if (Verbose) core::Print("Checking for patches applied at " + home + "\n");
  std::string output = patch::ListInventory(home);
  if (Verbose) core::Print("Output from OPatch is " + output);
  return appliedPatches(output);
}

// Lists the inventory anew on each call and needs an exact id match.
bool Exists(const std::string& id, const std::string& home) {
  std::vector<std::string> installed = appliedPatches(patch::ListInventory(home));
  return std::find(installed.begin(), installed.end(), id) != installed.end();
}

void Cleanup(const std::string& id) {
  patch::runner->Run("rm", {"-rf", patch::UnzippedPatchDir(patch::TempDir, id)});
}

}  // namespace sparc_patch
