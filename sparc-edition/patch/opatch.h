#pragma once

#include <string>
#include <vector>

// OPatch for the SPARC edition: single patches only, from the temporary directory of the run
// (patch::TempDir), through the same command runner and command lines as the patch agent.
namespace sparc_patch {

// Prints the inventory lines on standard output (-v).
extern bool Verbose;

// Unpacks `file` into the temporary directory; unzip lists what it extracts.
void Unzip(const std::string& id, const std::string& file);
void Run(const std::string& id, const std::string& home);
void Rollback(const std::string& id, const std::string& home);
// The ids on the inventory's applied-patch lines, in line order.
std::vector<std::string> Introspect(const std::string& home);
bool Exists(const std::string& id, const std::string& home);
// Removes the patch's own directory below the temporary directory.
void Cleanup(const std::string& id);

}  // namespace sparc_patch
