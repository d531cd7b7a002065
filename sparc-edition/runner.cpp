/*
 * Sends each patch operation either to Smart Update (bsu) or to OPatch (sparc_patch), choosing per
 * call with bsu::UsesSmartUpdate on the node template id and version. Cleanup and Exists receive
 * neither of those and always use OPatch. The other four methods pass home and fmw_home to bsu,
 * but only home (or the file) to OPatch.
 */
#include "sparc-edition/runner.h"

#include "apply/bsu/bsu.h"
#include "sparc-edition/patch/opatch.h"

namespace sparc {

// Null until start-up assigns it, and the runsheet builder calls through it without a check.
Runner* runner = nullptr;

// The clean-up and the test for one patch always go to OPatch: after a Smart Update patch the
// clean-up finds no directory of that patch to remove.
void RealRunner::Cleanup(const std::string& id) { sparc_patch::Cleanup(id); }

bool RealRunner::Exists(const std::string& id, const std::string& home) {
  return sparc_patch::Exists(id, home);
}

std::vector<std::string> RealRunner::Introspect(const std::string& home,
                                                const std::string& fmw_home,
                                                const std::string& nodeTemplateID,
                                                const std::string& version) {
  // Every routed method repeats the same test, so one node template and version stay with one tool
  // across introspect, unzip, run and rollback.
  if (bsu::UsesSmartUpdate(nodeTemplateID, version)) return bsu::Introspect(home, fmw_home);
  return sparc_patch::Introspect(home);
}

void RealRunner::Rollback(const std::string& id, const std::string& home,
                          const std::string& fmw_home, const std::string& nodeTemplateID,
                          const std::string& version) {
  if (bsu::UsesSmartUpdate(nodeTemplateID, version)) return bsu::Rollback(id, home, fmw_home);
  sparc_patch::Rollback(id, home);
}

void RealRunner::Run(const std::string& id, const std::string& home, const std::string& fmw_home,
                     const std::string& nodeTemplateID, const std::string& version) {
  if (bsu::UsesSmartUpdate(nodeTemplateID, version)) return bsu::Run(id, home, fmw_home);
  sparc_patch::Run(id, home);
}

void RealRunner::Unzip(const std::string& id, const std::string& file, const std::string& fmw_home,
                       const std::string& nodeTemplateID, const std::string& version) {
  if (bsu::UsesSmartUpdate(nodeTemplateID, version)) return bsu::Unzip(id, file, fmw_home);
  // OPatch's Unzip takes no home; it extracts into the shared temporary directory.
  sparc_patch::Unzip(id, file);
}

}  // namespace sparc
