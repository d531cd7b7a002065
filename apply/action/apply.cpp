/*
 * Runs one patch pass from the platform model. It loads the Fmw product and the Domain node
 * templates and builds a runsheet from introspection. It then orders the runsheet's patches and
 * has patch::CheckBeforeChanges vet them before anything on disk changes. Three passes over the
 * same ordered list then drive the global runner: roll back "reapplied" patches, roll back
 * "absent" ones, and apply every other patch. Context holds the values all three passes share.
 */
#include "apply/action/apply.h"

#include "apply/action/runner.h"
#include "apply/action/runsheet.h"
#include "apply/exec/exec.h"
#include "apply/patch/cleanup.h"
#include "apply/patch/opatch.h"
#include "apply/patch/safety.h"
#include "apply/sort/sort.h"
#include "core/console.h"
#include "core/log.h"

namespace action {

namespace {

// The same prefix is also handed to CheckBeforeChanges, so its messages carry the same tag as
// every line written by say.
const std::string prefix = "Vorq (patch agent): ";

void say(const std::string& message) { core::log::Print(prefix + message); }

// input is a reference to the Model given to Apply, which outlives the Context built there.
struct Context {
  const model::Model& input;
  std::string fmwHome;
  std::string version;
  model::Domain domain;
};

// Called after each removal and each application; the -f flag keeps a missing env.sh from being an
// error.
void deleteEnvSh() {
  say("Deleting env.sh for Vorq classpath reload");
  exec::Run("rm", {"-f", "env.sh"});
}

void unzip(const sort::PatchToApply& p, const Context& context) {
  say("Performing unzip of " + p.Details.File.Value + " \n");
  runner->Unzip(p.Details.ID.Value, p.Details.File.Value, context.fmwHome, p.ProductID, context.version);
}

// Unzips first only when patch::UnzipsBeforeRollback allows it. In the tests, "RE" with isSpb
// "true" is unzipped and "SPB" with "TRUE" is not.
void rollback(const sort::PatchToApply& p, const Context& context) {
  const model::Patch& d = p.Details;
  say(" Reverting " + d.ID.Value + ".\n");
  if (patch::UnzipsBeforeRollback(d)) unzip(p, context);
  runner->Rollback(d.ID.Value, p.Home, context.fmwHome, p.ProductID, context.version, d.IsSpb.Value, d.SubPath.Value);
}

// Runs in the order unzip, run, delete env.sh, then clean the server directories named by the
// domain.
void apply(const sort::PatchToApply& p, const Context& context) {
  const model::Patch& d = p.Details;
  say(" Applying " + d.ID.Value + ".\n");
  unzip(p, context);
  say("Applying patch " + d.ID.Value + " \n");
  runner->Run(d.ID.Value, p.Home, context.fmwHome, p.ProductID, context.version, d.SubPath.Value, d.IsSpb.Value,
              d.UpdateOpatch.Value);
  say("Cleaning up after patch " + d.ID.Value + " \n");
  deleteEnvSh();
  runner->Cleanup(context.input, d.ID.Value, context.domain.DomainAserverHome.Value,
                  context.domain.DomainMserverHome.Value, d.ClearTmp.Value, d.ClearCache.Value);
}

}  // namespace

model::OutputModel Apply(const model::Model& input) {
  const model::Product fmw = model::LoadProduct(input, "zqj.wls.Fmw-1");
  const model::Domain domain = model::LoadDomain(input, "zqj.wls.Domain-1");
  const Context context{input, fmw.Home.Value, fmw.Version.Value, domain};

  say("Performing introspection.");
  // LoadProduct has ended the run already when this node template is missing.
  Runsheet runsheet = BuildRunsheet(input.Data.NodeTemplates.at("zqj.wls.Fmw-1"), fmw, input);
  say("Generated runsheet.");
  core::log::Print(model::DumpText(runsheet.output));

  // A sorting error ends the run here, before CheckBeforeChanges and before any rollback or unzip.
  sort::Ordered ordered = sort::Sort(runsheet.output.Data.NodeTemplates);
  if (!ordered.error.empty()) core::log::EndRun(ordered.error);
  patch::CheckBeforeChanges(ordered.graph, input, patch::TempDir, context.fmwHome, context.version, prefix);

  // Pass one. Because "reapplied" is not "absent", pass three applies these patches again after
  // their rollback.
  for (const sort::PatchToApply& p : ordered.graph) {
    if (p.Details.Ensure.Value == "reapplied") rollback(p, context);
  }
  // Pass two removes patches. Each rollback is followed by an env.sh deletion, which pass one does
  // not do.
  for (const sort::PatchToApply& p : ordered.graph) {
    if (p.Details.Ensure.Value != "absent") continue;
    rollback(p, context);
    deleteEnvSh();
  }
  // Pass three handles every patch not marked absent, including those with an empty ensure. It
  // skips those that the runsheet holds only as prerequisites already installed.
  for (const sort::PatchToApply& p : ordered.graph) {
    if (p.Details.Ensure.Value == "absent") continue;
    if (runsheet.installedPrerequisites.contains(p.Details.ID.Value)) {
      say("Patch " + p.Details.ID.Value + " is already installed and is on the runsheet only as a prerequisite: "
          "not applying it again");
      continue;
    }
    apply(p, context);
  }
  // The runsheet is local, so its output is moved out rather than copied.
  return std::move(runsheet.output);
}

}  // namespace action
