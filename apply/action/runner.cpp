/*
 * Routes each patch-tool action either to Smart Update (bsu) or to OPatch (patch), choosing by
 * bsu::UsesSmartUpdate on the node template id and version, and sets the global runner pointers at
 * start-up. Cleanup and Exists skip that choice and always go to the patch side. Smart Update's
 * introspection yields bare ids, which are wrapped as patch records before being returned.
 * WireRunners sets action::runner, patch::runner and bsu::runner together, so it must run before
 * any call goes through them.
 */
#include "apply/action/runner.h"

#include "apply/bsu/bsu.h"
#include "apply/patch/cleanup.h"
#include "apply/patch/opatch.h"
#include "apply/patch/runner.h"

namespace action {

Runner* runner = nullptr;

namespace {

// Wraps each id in an otherwise default Patch so Smart Update results share OPatch's return type;
// {"A","B"} gives two patches with ID.Value "A" and "B", and an empty list gives an empty vector.
std::vector<model::Patch> idsAsPatches(const std::vector<std::string>& ids) {
  std::vector<model::Patch> patches(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) patches[i].ID.Value = ids[i];
  return patches;
}

}  // namespace

void RealRunner::Cleanup(const model::Model& input, const std::string& id, const std::string& domainAserverHome,
                         const std::string& domainMserverHome, const std::string& clearTmp,
                         const std::string& clearCache) {
  patch::Cleanup(input, id, domainAserverHome, domainMserverHome, clearTmp, clearCache);
}

bool RealRunner::Exists(const std::string& id, const std::string& home) { return patch::Exists(id, home); }

std::vector<model::Patch> RealRunner::Introspect(const std::string& home, const std::string& fmw_home,
                                                 const std::string& nodeTemplateID, const std::string& version) {
  // Only the ids come back from Smart Update, so every other field of these patches stays default.
  if (bsu::UsesSmartUpdate(nodeTemplateID, version)) return idsAsPatches(bsu::Introspect(home, fmw_home));
  return patch::Introspect(home);
}

void RealRunner::Rollback(const std::string& id, const std::string& home, const std::string& fmw_home,
                          const std::string& nodeTemplateID, const std::string& version,
                          const std::string& isSpb, const std::string& subPath) {
  // Smart Update takes neither isSpb nor subPath; both reach only the OPatch rollback.
  if (bsu::UsesSmartUpdate(nodeTemplateID, version)) return bsu::Rollback(id, home, fmw_home);
  patch::Rollback(id, home, isSpb, subPath);
}

void RealRunner::Run(const std::string& id, const std::string& home, const std::string& fmw_home,
                     const std::string& nodeTemplateID, const std::string& version, const std::string& subPath,
                     const std::string& isSpb, const std::string& updateOpatch) {
  // updateOpatch, subPath and isSpb are used only on the OPatch path.
  if (bsu::UsesSmartUpdate(nodeTemplateID, version)) return bsu::Run(id, home, fmw_home);
  patch::Run(id, home, subPath, isSpb, updateOpatch);
}

void RealRunner::Unzip(const std::string& id, const std::string& file, const std::string& fmw_home,
                       const std::string& nodeTemplateID, const std::string& version) {
  if (bsu::UsesSmartUpdate(nodeTemplateID, version)) return bsu::Unzip(id, file, fmw_home);
  patch::Unzip(id, file);
}

// Function-local statics live until the program ends, so the pointers set here never dangle; a
// second call re-points the same objects and overwrites TempDir and Verbose.
void WireRunners(const std::string& tempDir, bool verbose) {
  static patch::RealRunner opatchRunner;
  static bsu::RealRunner smartUpdateRunner;
  static RealRunner realRunner;
  patch::runner = &opatchRunner;
  bsu::runner = &smartUpdateRunner;
  runner = &realRunner;
  patch::TempDir = tempDir;
  patch::Verbose = verbose;
}

}  // namespace action
