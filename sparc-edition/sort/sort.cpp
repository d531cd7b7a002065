/*
 * Orders the runsheet's patches for applying. A patch waits for those of its listed prerequisites
 * that are on the runsheet and not being removed. A removal with no prerequisites instead waits
 * for its dependants, as given by sort::IndexDependants. Sort then releases patches in layers:
 * each layer holds the patches with nothing left to wait for, in ascending id order, and the next
 * layer holds those freed by it. When no patch can be released, the result carries an error and
 * only the patches ordered so far.
 */
#include "sparc-edition/sort/sort.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sparc_sort {

namespace {

using NodeTemplates = std::map<std::string, model::OutputNodeTemplate>;

bool isRemoval(const model::Patch& patch) { return patch.Ensure.Value == "absent"; }

struct Waiting {
  // Keyed by patch id: a patch with the same id in a later node template replaces the earlier one
  // and is ordered once.
  std::map<std::string, sort::PatchToApply> patchNames;
  std::map<std::string, std::set<std::string>> patchDependencies;  // id -> ids it waits for
};

Waiting buildWaitingSets(const NodeTemplates& nodeTemplates) {
  std::unordered_set<std::string> ids, removedIds;
  for (const auto& [key, nodeTemplate] : nodeTemplates) {
    for (const model::Patch& patch : nodeTemplate.Properties.Patches) {
      ids.insert(patch.ID.Value);
      if (isRemoval(patch)) removedIds.insert(patch.ID.Value);
    }
  }
  const sort::Dependants dependants = sort::IndexDependants(nodeTemplates);
  Waiting waiting;
  for (const auto& [key, nodeTemplate] : nodeTemplates) {
    for (const model::Patch& patch : nodeTemplate.Properties.Patches) {
      std::set<std::string> waitsFor;
      if (!patch.PreReqPatchIds.Value.empty()) {
        // A prerequisite that is not on the runsheet, or that is being removed, imposes no wait.
        for (const std::string& dep : sort::SplitPrerequisites(patch.PreReqPatchIds.Value))
          if (!removedIds.contains(dep) && ids.contains(dep)) waitsFor.insert(dep);
      } else if (isRemoval(patch)) {
        for (const std::string& dependant : dependants.Of(patch.ID.Value))
          waitsFor.insert(dependant);
      }
      const std::string& id = patch.ID.Value;
      waiting.patchDependencies[id] = std::move(waitsFor);
      waiting.patchNames[id] = {patch, nodeTemplate.Properties.Home.Value, nodeTemplate.ID};
    }
  }
  return waiting;
}

}  // namespace

sort::Ordered Sort(const NodeTemplates& nodeTemplates) {
  Waiting waiting = buildWaitingSets(nodeTemplates);
  // Count what each patch still waits for, and who waits for whom, so that each layer only
  // looks at the patches that the previous layer released.
  std::unordered_map<std::string, size_t> outstanding;
  std::unordered_map<std::string, std::vector<std::string>> waitersOf;
  std::vector<std::string> layer;
  for (const auto& [id, waitsFor] : waiting.patchDependencies) {
    // outstanding holds how many patches each id still waits for; waitersOf is the reverse index
    // used to decrement it.
    outstanding[id] = waitsFor.size();
    for (const std::string& dep : waitsFor) waitersOf[dep].push_back(id);
    if (waitsFor.empty()) layer.push_back(id);  // map order is ascending byte order already
  }
  sort::Ordered result;
  // Each pass places a whole layer. A pass that starts with an empty layer while patches remain
  // means every remaining patch waits on another remaining one.
  while (result.graph.size() < waiting.patchDependencies.size()) {
    if (layer.empty()) {
      result.error = "Circular dependency found";
      return result;
    }
    std::vector<std::string> next;
    for (const std::string& id : layer) {
      result.graph.push_back(waiting.patchNames.at(id));
      for (const std::string& waiter : waitersOf[id])
        if (--outstanding[waiter] == 0) next.push_back(waiter);
    }
    // Sorting keeps the order within a layer independent of the order in which waiters were
    // released.
    std::sort(next.begin(), next.end());
    layer = std::move(next);
  }
  return result;
}

}  // namespace sparc_sort
