/*
 * Runs a patch plan for the SPARC edition: it loads the product, builds and sorts the runsheet,
 * and checks it before anything changes. It then rolls back and applies patches through runner.
 * The globals set from the flags steer it: dryRun only prints the steps, Verbose adds detail, and
 * tempDir is where a private unzip directory is made for the run and published in patch::TempDir.
 */
#include "sparc-edition/apply_run.h"

#include "apply/patch/opatch.h"
#include "apply/patch/safety.h"
#include "core/log.h"
#include "core/temp_dir.h"
#include "sparc-edition/runner.h"
#include "sparc-edition/runsheet.h"
#include "sparc-edition/sort/sort.h"
#include "sparc-edition/temp_dir.h"

namespace sparc {

bool Verbose = false;
bool dryRun = false;
std::string tempDir = "/tmp";

namespace {

// The product home and version, passed to every runner call.
struct Context {
  std::string fmwHome;
  std::string version;
};

void sayVerbose(const std::string& message) {
  if (Verbose) core::log::Print(message);
}

void rollback(const sort::PatchToApply& p, const Context& context) {
  core::log::Print(" Reverting " + p.Details.ID.Value + ".\n");
  // A dry run still prints the step, so the output lists what a real run would do.
  if (dryRun) return;
  runner->Rollback(p.Details.ID.Value, p.Home, context.fmwHome, p.ProductID, context.version);
}

void apply(const sort::PatchToApply& p, const Context& context) {
  const std::string& id = p.Details.ID.Value;
  core::log::Print(" Applying " + id + ".\n");
  if (dryRun) return;
  sayVerbose("Performing unzip of " + p.Details.File.Value + " \n");
  runner->Unzip(id, p.Details.File.Value, context.fmwHome, p.ProductID, context.version);
  sayVerbose("Applying patch " + id + " \n");
  runner->Run(id, p.Home, context.fmwHome, p.ProductID, context.version);
  sayVerbose("Cleaning up after patch " + id + " \n");
  runner->Cleanup(id);
}

bool isRemoval(const sort::PatchToApply& p) { return p.Details.Ensure.Value == "absent"; }

// Order matters: patches marked reapplied are rolled back first, then those marked absent. The
// third pass applies every patch not marked absent, so a reapplied one is removed and then put
// back. Each pass keeps the sorted graph order.
void runPasses(const sort::PatchGraph& graph, const Context& context) {
  for (const sort::PatchToApply& p : graph)
    if (p.Details.Ensure.Value == "reapplied") rollback(p, context);
  for (const sort::PatchToApply& p : graph)
    if (isRemoval(p)) rollback(p, context);
  for (const sort::PatchToApply& p : graph)
    if (!isRemoval(p)) apply(p, context);
}

// Only apply unzips archives here, so a run that only removes patches needs no private directory.
bool appliesAny(const sort::PatchGraph& graph) {
  for (const sort::PatchToApply& p : graph)
    if (!isRemoval(p)) return true;
  return false;
}

// Archives are unzipped into a directory of this run's own, never straight into a shared one. A
// run that fails keeps it only when it holds something to look into.
void runPassesInPrivateDir(const sort::PatchGraph& graph, const Context& context) {
  patch::TempDir = MakePrivateTempDir(tempDir);
  core::EmptyDirRemover removeWhenUnused(patch::TempDir);
  runPasses(graph, context);
  RemovePrivateTempDir(patch::TempDir);
}

}  // namespace

model::OutputModel Apply(const model::Model& input) {
  const model::Product fmw = model::LoadProduct(input, "zqj.wls.Fmw-1", model::Edition::Sparc);
  const Context context{fmw.Home.Value, fmw.Version.Value};
  core::log::Print("Performing introspection.");
  // LoadProduct has ended the run already when this node template is missing.
  model::OutputModel runsheet =
      BuildRunsheet(input.Data.NodeTemplates.at("zqj.wls.Fmw-1"), fmw, input);
  sayVerbose("Generated runsheet.");
  sayVerbose(model::DumpText(runsheet, model::Edition::Sparc));

  sort::Ordered ordered = sparc_sort::Sort(runsheet.Data.NodeTemplates);
  if (!ordered.error.empty()) core::log::EndRun(ordered.error);
  // The checks get the pattern of private directory names, because the directory itself is made
  // only later.
  patch::CheckBeforeChanges(ordered.graph, input, PrivateTempDirPattern(tempDir), context.fmwHome,
                            context.version, "");
  if (!dryRun && appliesAny(ordered.graph))
    runPassesInPrivateDir(ordered.graph, context);
  else
    runPasses(ordered.graph, context);
  return runsheet;
}

}  // namespace sparc
