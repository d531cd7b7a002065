/*
 * Builds the runsheet. For each patched product node template it decodes the product, learns which
 * patch ids are installed, and keeps the patches whose ensure state needs action. The version
 * class decides the shape. For Twelve, one inventory of the fmw home is read up front and every
 * kept patch lands on the fmw node template's entry. For Eleven, each product's own home is
 * inventoried and its patches land on an entry under its own id. Other classes read no inventory,
 * so each patch not marked absent is logged as to add, yet no entry is written.
 */
#include "sparc-edition/runsheet.h"

#include <unordered_set>

#include "apply/patch/safety.h"
#include "core/console.h"
#include "core/exit.h"
#include "core/log.h"
#include "sparc-edition/apply_run.h"
#include "sparc-edition/runner.h"

namespace sparc {

namespace {

using IdSet = std::unordered_set<std::string>;

void sayVerbose(const std::string& message) {
  if (Verbose) core::log::Print(message);
}

IdSet inventory(const std::string& home, const std::string& fmwHome,
                const std::string& nodeTemplateID, const std::string& version) {
  // The home is checked before any tool runs; a refusal ends the run, so Introspect never sees a
  // refused home.
  patch::CheckBeforeInventory(home, fmwHome, nodeTemplateID, version, "");
  std::vector<std::string> ids = runner->Introspect(home, fmwHome, nodeTemplateID, version);
  // An id the inventory lists twice counts once.
  return IdSet(ids.begin(), ids.end());
}

// Any other state would be taken for "present": a mistyped "Absent" would put the patch on.
void refuseUnknownState(const model::Patch& patch, const std::string& nodeTemplateID) {
  const std::string& ensure = patch.Ensure.Value;
  // Matching is exact: case is not folded and spaces are not trimmed, so "PRESENT" and " absent"
  // are refused.
  if (ensure.empty() || ensure == "present" || ensure == "absent" || ensure == "reapplied") return;
  core::Print("Refusing to change anything: patch \"" + patch.ID.Value + "\" of node template " +
              nodeTemplateID + " has ensure \"" + ensure +
              "\"; it must be present, absent, reapplied or empty\n");
  // The exit propagates out of BuildRunsheet, so no later product is examined.
  throw core::Exit{255};
}

std::vector<model::Patch> selectPatches(const std::vector<model::Patch>& patches,
                                        const IdSet& installed, const std::string& nodeTemplateID) {
  std::vector<model::Patch> catalogPatches;
  for (const model::Patch& patch : patches) {
    refuseUnknownState(patch, nodeTemplateID);
    const std::string& id = patch.ID.Value;
    const std::string& ensure = patch.Ensure.Value;
    sayVerbose("Checking for patch " + id);
    // An installed patch that is present or empty needs nothing and is skipped. With {KEEP, OLD,
    // RE} installed, KEEP:present is dropped, while OLD:absent and RE:reapplied are kept
    // unchanged.
    if (installed.contains(id)) {
      if (ensure != "absent" && ensure != "reapplied") continue;
      sayVerbose("Need to remove or reapply patch " + id);
      catalogPatches.push_back(patch);
    } else if (ensure != "absent") {
      // The change to present is made on a copy, so the input model keeps "reapplied".
      model::Patch copy = patch;
      if (ensure == "reapplied") {
        sayVerbose(
            "Setting desired state of 'reapplied' to 'present' as it is not yet applied for " + id);
        copy.Ensure.Value = "present";
      }
      sayVerbose("Need to add patch " + id);
      catalogPatches.push_back(std::move(copy));
    }
  }
  return catalogPatches;
}

model::OutputNodeTemplate& entryFor(model::OutputModel& runsheet,
                                    const model::InputNodeTemplate& nodeTemplate,
                                    const model::Product& product, bool& created) {
  // try_emplace fills the header only for the first caller with this id; later callers reuse the
  // entry and keep the first home and version. created reports which case happened.
  auto [entry, inserted] = runsheet.Data.NodeTemplates.try_emplace(nodeTemplate.ID);
  created = inserted;
  if (inserted) {
    entry->second.ID = nodeTemplate.ID;
    entry->second.Name = nodeTemplate.Name;
    entry->second.Type = nodeTemplate.Type;
    entry->second.Properties.Home = product.Home;
    entry->second.Properties.Version = product.Version;
  }
  return entry->second;
}

void append(std::vector<model::Patch>& to, std::vector<model::Patch>&& patches) {
  to.insert(to.end(), std::make_move_iterator(patches.begin()),
            std::make_move_iterator(patches.end()));
}

}  // namespace

model::OutputModel BuildRunsheet(const model::InputNodeTemplate& fmwNodeTemplate,
                                 const model::Product& fmwDefinition, const model::Model& input) {
  model::OutputModel runsheet;
  const std::string& fmwHome = fmwDefinition.Home.Value;
  const std::string& version = fmwDefinition.Version.Value;
  const model::VersionClass versionClass = model::ClassOfVersion(version);
  IdSet installed;
  // Collects each Eleven product's id and home, so one id naming two homes can be refused.
  patch::ProductHomes productHomes("");
  // For Twelve, the node template and fmw home arguments are empty; only the fmw home and version
  // identify the inventory.
  if (versionClass == model::VersionClass::Twelve) installed = inventory(fmwHome, "", "", version);

  for (const auto& [key, nodeTemplate] : input.Data.NodeTemplates) {
    if (!model::IsPatchedProduct(nodeTemplate)) continue;
    model::Decoded<model::Product> product =
        model::LoadProductFromRawJSON(nodeTemplate.Properties, model::Edition::Sparc);
    // The run ends with the decoder's message, whether or not Verbose is set.
    if (!product.error.empty()) core::log::EndRun("Unexpected parsing issue.\n" + product.error);
    // Skipped before any inventory, so a product listing no patches costs no tool call and gets no
    // entry.
    if (product.record.Patches.empty()) continue;
    if (versionClass == model::VersionClass::Eleven) {
      // A product without a home has no inventory of its own: nothing counts as installed.
      const std::string& home = product.record.Home.Value;
      // Added before the inventory is read, so a second home for an id already seen is refused
      // before that home is touched.
      productHomes.Add(nodeTemplate.ID, home);
      // installed is replaced for each product; ids from one product's home never count for
      // another.
      installed = home.empty() ? IdSet() : inventory(home, fmwHome, nodeTemplate.ID, version);
    }
    std::vector<model::Patch> catalogPatches =
        selectPatches(product.record.Patches, installed, nodeTemplate.ID);
    // No entry is created for a product with nothing to do.
    if (catalogPatches.empty()) continue;
    bool created = false;
    if (versionClass == model::VersionClass::Eleven) {
      append(entryFor(runsheet, nodeTemplate, product.record, created).Properties.Patches,
             std::move(catalogPatches));
      sayVerbose("Added node template " + nodeTemplate.ID);
    } else if (versionClass == model::VersionClass::Twelve) {
      sayVerbose("Catalog patches = " + std::to_string(catalogPatches.size()));
      // For Twelve the entry's header comes from the fmw node template and definition, not from
      // the product that listed the patches.
      append(entryFor(runsheet, fmwNodeTemplate, fmwDefinition, created).Properties.Patches,
             std::move(catalogPatches));
      sayVerbose(created ? "Added node template " + fmwNodeTemplate.ID
                         : "Added patches to existing node template");
    }
  }
  return runsheet;
}

}  // namespace sparc
