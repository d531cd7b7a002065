/*
 * Builds the runsheet by comparing each patched product's patch list with what is installed,
 * collecting patches to put on, take off or reapply, plus the prerequisites they name. Builder
 * keeps state across repeated passes over all node templates: prerequisites named but not yet
 * placed wait in dependentPatches_ until a pass reaches the product listing them. For a 12 home
 * one inventory of the FMW home serves every product and all patches go under the FMW node
 * template; for an 11 home each product gets its own entry and a cached per-home inventory.
 * onRunsheet_ keeps any id from being placed twice across products and passes.
 */
#include "apply/action/runsheet.h"

#include <list>
#include <map>
#include <unordered_map>

#include "apply/action/runner.h"
#include "apply/bsu/bsu.h"
#include "apply/patch/safety.h"
#include "apply/sort/sort.h"
#include "core/log.h"

namespace action {

namespace {

// Prefixes every message here and is also handed to the safety check and to ProductHomes.
const std::string prefix = "Vorq (patch agent): ";
// Each pass visits every node template once; a prerequisite listed only by a product visited
// earlier needs a further pass.
constexpr int maxAttempts = 10;

void say(const std::string& message) { core::log::Print(prefix + message); }

// The outstanding prerequisites: ids in the order recorded, without repeats, with constant-time
// membership and removal.
class IdList {
 public:
  bool contains(const std::string& id) const { return positions_.contains(id); }
  bool empty() const { return order_.empty(); }
  // Stores the list iterator so remove can erase in constant time; std::list iterators stay valid
  // when other elements are erased.
  void append(const std::string& id) { positions_.emplace(id, order_.insert(order_.end(), id)); }
  // All ids joined by one blank; a very long list is cut short so that logging it stays cheap.
  std::string joined() const {
    constexpr size_t shown = 50;
    std::string text;
    size_t count = 0;
    for (const std::string& id : order_) {
      // count is compared before it is incremented, so exactly 50 ids are shown; with 53 ids the
      // text ends " ... and 3 more".
      if (count++ == shown) return text + " ... and " + std::to_string(order_.size() - shown) + " more";
      // count is already incremented here, so a blank precedes every id except the first.
      text += (count > 1 ? " " : "") + id;
    }
    return text;
  }
  void remove(const std::string& id) {
    // Logs the list before removal; an id that is not present is only logged.
    say("Removing patch " + id + " from dependent patches list: " + joined());
    auto found = positions_.find(id);
    if (found == positions_.end()) return;
    order_.erase(found->second);
    positions_.erase(found);
  }

 private:
  std::list<std::string> order_;
  std::unordered_map<std::string, std::list<std::string>::iterator> positions_;
};

// The patches selected by one product pass, in order, with constant-time lookup by id.
struct PatchesToAdd {
  std::vector<model::Patch> patches;
  std::unordered_set<std::string> ids;
  void append(const model::Patch& patch) {
    patches.push_back(patch);
    ids.insert(patch.ID.Value);
  }
  bool containsPatch(const std::string& id) const { return ids.contains(id); }
  std::string patchesToString() const {
    std::string text;
    // Every id, the last included, is followed by one blank.
    for (const model::Patch& patch : patches) text += patch.ID.Value + " ";
    return text;
  }
};

class Builder {
 public:
  // Holds references, so both arguments must outlive the Builder; BuildRunsheet builds and uses it
  // within one expression.
  Builder(const model::InputNodeTemplate& fmwNodeTemplate, const model::Product& fmwDefinition)
      : fmwNodeTemplate_(fmwNodeTemplate), fmwDefinition_(fmwDefinition),
        versionClass_(model::ClassOfVersion(fmwDefinition.Version.Value)), productHomes_(prefix) {}

  Runsheet Build(const model::Model& input) {
    // A 12 home is read once before any pass, with an empty FMW home and node template id; 11
    // homes are read lazily in visit, and other classes read nothing.
    if (versionClass_ == model::VersionClass::Twelve) installed_ = inventory(fmwDefinition_.Home.Value, "", "");
    // Already placed ids are found in onRunsheet_, so repeating a pass does not add them again;
    // the loop stops early once no prerequisite is outstanding.
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
      say("Creating runsheet - attempt " + std::to_string(attempt));
      for (const auto& [key, nodeTemplate] : input.Data.NodeTemplates) visit(nodeTemplate);
      if (dependentPatches_.empty()) {
        say("There is no more dependent patches to add to the runsheet, we are finished");
        break;
      }
    }
    if (!dependentPatches_.empty())
      say("We weren't able to find these dependent patches in the model so can't create a runsheet: " +
          dependentPatches_.joined());
    // runsheet_ is moved out, leaving the Builder's runsheet empty after Build.
    return std::move(runsheet_);
  }

 private:
  std::unordered_set<std::string> inventory(const std::string& home, const std::string& fmwHome,
                                            const std::string& nodeTemplateID) {
    // Runs before Introspect, so a home it refuses is never read.
    patch::CheckBeforeInventory(home, fmwHome, nodeTemplateID, fmwDefinition_.Version.Value,
                                prefix);
    std::unordered_set<std::string> ids;
    // Only ids are kept, because every comparison with the model is by id alone.
    for (const model::Patch& patch : runner->Introspect(home, fmwHome, nodeTemplateID, fmwDefinition_.Version.Value))
      ids.insert(patch.ID.Value);
    return ids;
  }

  // An 11 home's inventory cannot change while the runsheet is built: read it once per home and
  // patch tool (Smart Update and OPatch may both work on one home and know different patches).
  const std::unordered_set<std::string>& productInventory(const model::InputNodeTemplate& nodeTemplate,
                                                          const std::string& home) {
    // The key pairs the home with the tool choice: osb and soa on one home share a read, while
    // weblogic on that home triggers a second.
    InventoryKey key{home, bsu::UsesSmartUpdate(nodeTemplate.ID, fmwDefinition_.Version.Value)};
    auto cached = inventories_.find(key);
    if (cached == inventories_.end())
      cached = inventories_.emplace(key, inventory(home, fmwDefinition_.Home.Value, nodeTemplate.ID)).first;
    return cached->second;
  }

  void visit(const model::InputNodeTemplate& nodeTemplate) {
    say("Product name: " + nodeTemplate.Name);
    // Node templates that are not patched products are left before their properties are decoded.
    if (!model::IsPatchedProduct(nodeTemplate)) return;
    model::Decoded<model::Product> product = model::LoadProductFromRawJSON(nodeTemplate.Properties);
    if (!product.error.empty())
      core::log::EndRun(prefix + "Unexpected parsing issue.\n" + product.error);
    if (product.record.Patches.empty()) {
      say("No patches listed in product " + nodeTemplate.Name);
      return;
    }
    if (versionClass_ == model::VersionClass::Eleven) {
      // A product without a home has no inventory of its own to compare with.
      static const std::unordered_set<std::string> nothingInstalled;
      const std::string& home = product.record.Home.Value;
      // Records the id's home before its inventory is read, so a second home for the same id is
      // caught first.
      productHomes_.Add(nodeTemplate.ID, home);
      // Both targets outlive the scan: a function-local static or an entry in inventories_.
      installedForProduct_ = home.empty() ? &nothingInstalled : &productInventory(nodeTemplate, home);
    } else {
      // For the None class installed_ stays empty, but place then adds nothing anyway.
      installedForProduct_ = &installed_;
    }
    scanForPatchesToBeApplied(nodeTemplate, product.record);
  }

  // The runsheet test: is the id on any entry of the runsheet already?
  bool outputModelContainsPatch(const std::string& patchId) const {
    auto found = onRunsheet_.find(patchId);
    if (found == onRunsheet_.end()) return false;
    say("Patch ID " + patchId + " already added to runsheet under product " + found->second);
    return true;
  }

  void addBranch(const model::Patch& modelPatch, PatchesToAdd& patchesToAdd) {
    const std::string& id = modelPatch.ID.Value;
    model::Patch copy = modelPatch;
    // A reapplied patch that is not installed only needs putting on, so the copy becomes present
    // while the model's patch is unchanged.
    if (copy.Ensure.Value == "reapplied") {
      say("Setting desired state of 'reapplied' to 'present' as it is not yet applied for " + id);
      copy.Ensure.Value = "present";
    }
    say("Need to add patch " + id);
    if (!copy.PreReqPatchIds.Value.empty()) {
      // A prerequisite that is already outstanding, already placed, or already chosen in this
      // product's pass is not queued again.
      for (const std::string& preReq : sort::SplitPrerequisites(copy.PreReqPatchIds.Value)) {
        if (dependentPatches_.contains(preReq) || outputModelContainsPatch(preReq) ||
            patchesToAdd.containsPatch(preReq))
          continue;
        say("Need to add patch " + preReq + " as it is a dependency for " + id);
        dependentPatches_.append(preReq);
      }
    }
    // An id already placed, e.g. under the first of two products listing it, is not added a second
    // time.
    if (!outputModelContainsPatch(id)) {
      say("Adding patch " + id + " to patchesToAdd as it needs to be present");
      patchesToAdd.append(copy);
    }
  }

  void scanForPatchesToBeApplied(const model::InputNodeTemplate& nodeTemplate, const model::Product& product) {
    PatchesToAdd patchesToAdd;
    for (const model::Patch& modelPatch : product.Patches) {
      const std::string& id = modelPatch.ID.Value;
      const std::string& ensure = modelPatch.Ensure.Value;
      say("Checking for patch " + id);
      // Installed with absent or reapplied means take off or reapply; not installed and not absent
      // means put on; the other combinations need nothing. ensure is compared case-sensitively, so
      // "Absent" counts as wanting the patch on.
      bool installed = installedForProduct_->contains(id);
      if (installed && (ensure == "absent" || ensure == "reapplied")) {
        say("Need to remove or reapply patch " + id);
        if (!outputModelContainsPatch(id)) patchesToAdd.append(modelPatch);
      } else if (!installed && ensure != "absent") {
        addBranch(modelPatch, patchesToAdd);
      }
      // Checked after the state tests, so a patch both wanted itself and outstanding is added
      // once; an installed one is still placed so ordering finds it, and is marked so the apply
      // pass skips it.
      if (dependentPatches_.contains(id)) {
        say("Dependent patch added " + id);
        if (!patchesToAdd.containsPatch(id) && !outputModelContainsPatch(id)) {
          patchesToAdd.append(modelPatch);
          if (installed) runsheet_.installedPrerequisites.insert(id);
        } else {
          say("Dependent patch " + id + " already going to be added or already exists");
        }
        // Removed in either branch, since the id is then on the runsheet or in this product's
        // list.
        dependentPatches_.remove(id);
      }
    }
    place(nodeTemplate, product, patchesToAdd);
    if (!dependentPatches_.empty())
      say("Dependent patches not defined in this product for patch ids: " + dependentPatches_.joined());
  }

  void place(const model::InputNodeTemplate& nodeTemplate, const model::Product& product,
             const PatchesToAdd& patchesToAdd) {
    // The None class places nothing, leaving the runsheet without entries.
    if (patchesToAdd.patches.empty() || versionClass_ == model::VersionClass::None) return;
    // For 11 each product is its own entry with its own home and version; for 12 everything goes
    // under the FMW node template with the FMW home and version.
    const bool perProduct = versionClass_ == model::VersionClass::Eleven;
    const model::InputNodeTemplate& owner = perProduct ? nodeTemplate : fmwNodeTemplate_;
    const model::Product& ownerProduct = perProduct ? product : fmwDefinition_;
    if (!perProduct)
      say("Number of patches added = " + std::to_string(patchesToAdd.patches.size()) + " consisting of " +
          patchesToAdd.patchesToString());
    auto& entries = runsheet_.output.Data.NodeTemplates;
    // An entry may already exist from an earlier product with the same owner id; new patches are
    // appended after its existing ones.
    auto existing = entries.find(owner.ID);
    if (existing == entries.end()) {
      model::OutputNodeTemplate& entry = entries[owner.ID];
      entry.ID = owner.ID;
      entry.Name = owner.Name;
      entry.Type = owner.Type;
      entry.Properties.Home = ownerProduct.Home;
      entry.Properties.Version = ownerProduct.Version;
      existing = entries.find(owner.ID);
      say("Added node template " + owner.ID);
    } else {
      say((perProduct ? "Added node template " : "Added patches to existing node template ") + owner.ID);
    }
    for (const model::Patch& patch : patchesToAdd.patches) {
      existing->second.Properties.Patches.push_back(patch);
      // Remembers which entry holds each id, so later products and passes skip it.
      onRunsheet_.emplace(patch.ID.Value, existing->second.Name);
    }
  }

  // References into the caller's model; not owned.
  const model::InputNodeTemplate& fmwNodeTemplate_;
  const model::Product& fmwDefinition_;
  const model::VersionClass versionClass_;
  Runsheet runsheet_;
  std::unordered_map<std::string, std::string> onRunsheet_;  // patch id -> name of its entry
  std::unordered_set<std::string> installed_;                 // the 12 home's inventory
  using InventoryKey = std::pair<std::string, bool>;  // home, read through Smart Update
  std::map<InventoryKey, std::unordered_set<std::string>> inventories_;  // per 11 home
  patch::ProductHomes productHomes_;
  // Re-pointed by every visit before its scan.
  const std::unordered_set<std::string>* installedForProduct_ = &installed_;
  IdList dependentPatches_;
};

}  // namespace

Runsheet BuildRunsheet(const model::InputNodeTemplate& fmwNodeTemplate, const model::Product& fmwDefinition,
                       const model::Model& input) {
  // The Builder is a temporary, so its references to the arguments stay valid throughout Build.
  return Builder(fmwNodeTemplate, fmwDefinition).Build(input);
}

}  // namespace action
