#pragma once

#include <string>
#include <vector>

#include "apply/model/model.h"

// Drives OPatch, <home>/OPatch/opatch: unzip into the per-run temporary directory, apply or roll
// back a single patch or a support patch bundle, and read the inventory.
namespace patch {

extern std::string TempDir;  // the per-run temporary directory, set at start-up
extern bool Verbose;         // write the captured tool output to the log

void Unzip(const std::string& id, const std::string& file);
void Run(const std::string& id, const std::string& home, const std::string& subPath,
         const std::string& isSpb, const std::string& updateOpatch);
void Rollback(const std::string& id, const std::string& home, const std::string& isSpb,
              const std::string& subPath);
std::vector<model::Patch> Introspect(const std::string& home);
bool Exists(const std::string& id, const std::string& home);

// The command lines shared with the SPARC edition's driver: apply the patch unzipped in
// TempDir/<dir>, roll a patch back by id, and the captured `opatch lsinventory` text.
void ApplySinglePatch(const std::string& dir, const std::string& home);
void RollbackSinglePatch(const std::string& id, const std::string& home);
std::string ListInventory(const std::string& home);

// Which inventory lines name a patch: "Patch <id> : applied on ..." lines, and for the patch
// agent also "Patch description: ... (Patch <id>)." lines.
enum class InventoryLines { AppliedAndDescription, AppliedOnly };

// The patch ids of an `opatch lsinventory` text, in line order, not de-duplicated.
std::vector<std::string> ParseInventory(const std::string& lsinventoryText,
                                        InventoryLines lines = InventoryLines::AppliedAndDescription);

// The directory below TempDir that a patch archive unpacks to: subPath, or else the id.
std::string PatchDir(const std::string& id, const std::string& subPath);

// <home>/OPatch/opatch, the program of every OPatch command line.
std::string OpatchPath(const std::string& home);

// <tempDir>/<dir>, where a patch unpacked to `dir` (as PatchDir names it) is applied from.
std::string UnzippedPatchDir(const std::string& tempDir, const std::string& dir);

// The deepest paths that applying or rolling back `patch` through OPatch builds below tempDir:
// every other path built there leads to one of these or lies beside it with a shorter name.
std::vector<std::string> PathsBelowTempDir(const std::string& tempDir, const model::Patch& patch);

// "true" in any letter case.
bool IsTrue(const std::string& text);

// A support patch bundle is rolled back from its unzipped archive.
bool UnzipsBeforeRollback(const model::Patch& patch);

// Console line of several items joined by single blanks.
void Println(std::initializer_list<std::string_view> items);

}  // namespace patch
