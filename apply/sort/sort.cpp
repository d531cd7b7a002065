/*
 * Orders a runsheet's patches so that each addition follows its prerequisites and each removal
 * follows the removals of the patches that name it, after first checking that the runsheet is
 * consistent. buildDependencies walks every node template's patches once, using a Catalog of all
 * ids, removed ids and reverse prerequisites. For each patch it records either that the patch is
 * ready at once or the set of ids it waits for, and then builds the reverse waitersOf index. Sort
 * takes ready patches from a ReadyQueue and appends them to the result. Each waiter is released
 * once the last id it awaited has been taken. Any waiter still left at the end means a cycle.
 */
#include "apply/sort/sort.h"

#include <algorithm>
#include <deque>
#include <set>
#include <unordered_set>

#include "core/log.h"

namespace sort {

namespace {

// Ensure is compared exactly, so "Absent" is neither a removal nor an addition, and addPatch
// rejects it.
bool isRemoval(const model::Patch& patch) { return patch.Ensure.Value == "absent"; }

// An empty ensure counts as an addition, and "reapplied" is ordered exactly like "present".
bool isAddition(const model::Patch& patch) {
  const std::string& ensure = patch.Ensure.Value;
  return ensure.empty() || ensure == "present" || ensure == "reapplied";
}

std::string dependentError(const std::string& id, const std::string& dep, const std::string& why) {
  return "Patch '" + id + "' has dependent patch '" + dep + "' which " + why;
}

// The lookups that the consistency checks make for every prerequisite, built once.
struct Catalog {
  // Every patch id in the runsheet, whatever its ensure; each prerequisite piece of an addition
  // must be one of these.
  std::unordered_set<std::string> ids;
  std::unordered_set<std::string> removedIds;
  // For each id, the patches that name it as a prerequisite piece; a removal waits for all of
  // these.
  Dependants dependants;

  explicit Catalog(const std::map<std::string, model::OutputNodeTemplate>& nodeTemplates)
      : dependants(IndexDependants(nodeTemplates)) {
    for (const auto& [key, nodeTemplate] : nodeTemplates) {
      for (const model::Patch& patch : nodeTemplate.Properties.Patches) {
        ids.insert(patch.ID.Value);
        if (isRemoval(patch)) removedIds.insert(patch.ID.Value);
      }
    }
  }
  bool DependencyExists(const std::string& id) const { return ids.contains(id); }
  bool DependencyIsToBeRemoved(const std::string& id) const { return removedIds.contains(id); }
};

// The ready queue. Removals are taken before additions; within each kind it is first come,
// first served, which is the same as taking the first removal of one mixed queue.
class ReadyQueue {
 public:
  void Push(const PatchToApply* patch) { (isRemoval(patch->Details) ? removals_ : additions_).push_back(patch); }
  bool Empty() const { return removals_.empty() && additions_.empty(); }
  // The caller must check Empty first, since front() on an empty deque is undefined.
  const PatchToApply* getNextPatch() {
    std::deque<const PatchToApply*>& queue = removals_.empty() ? additions_ : removals_;
    const PatchToApply* next = queue.front();
    queue.pop_front();
    return next;
  }

 private:
  std::deque<const PatchToApply*> removals_;
  std::deque<const PatchToApply*> additions_;
};

struct Dependencies {
  // The ReadyQueue holds pointers into this map, which Sort does not change after building, so the
  // pointers stay valid.
  std::map<std::string, PatchToApply> patchNames;
  std::map<std::string, std::set<std::string>> patchDependencies;  // waiting id -> ids it waits for
  std::unordered_map<std::string, std::vector<std::string>> waitersOf;  // id -> ids waiting for it
  std::vector<const PatchToApply*> initiallyReady;
  // Filled in runsheet order, that is node template keys in sorted order and then each patch
  // list's own order; this is the order in which ties are broken.
  std::vector<std::string> initiallyReadyIds;
};

void readyFromStart(Dependencies& deps, const std::string& id) {
  core::log::Print("Adding patch '" + id + "' to no dependency patches");
  deps.initiallyReadyIds.push_back(id);
}

// Records what one patch waits for; returns an error text or "".
std::string addPatch(const Catalog& catalog, Dependencies& deps, const model::Patch& patch,
                     std::set<std::string>& waiting) {
  const std::string& id = patch.ID.Value;
  if (isAddition(patch)) {
    // An empty prerequisite text means none; splitting it would give one empty piece to look up.
    if (patch.PreReqPatchIds.Value.empty()) {
      readyFromStart(deps, id);
      return "";
    }
    // Pieces are not trimmed, so "A, C" looks up " C".
    for (const std::string& dep : SplitPrerequisites(patch.PreReqPatchIds.Value)) {
      core::log::Print("..processing dependency ID " + dep);
      // The first bad prerequisite ends the whole build with its message.
      if (!catalog.DependencyExists(dep)) return dependentError(id, dep, "cannot be found in configuration");
      if (catalog.DependencyIsToBeRemoved(dep)) return dependentError(id, dep, "is configured to be removed");
      waiting.insert(dep);
    }
    return "";
  }
  if (!isRemoval(patch)) return "Unexpected patch state found: '" + patch.Ensure.Value + "'";
  // A removal waits for the patches that name it, because they must be removed first; each of them
  // must therefore be a removal itself.
  const std::vector<std::string>& dependants = catalog.dependants.Of(id);
  if (dependants.empty()) {
    readyFromStart(deps, id);
    return "";
  }
  // Example: with X absent, and Y absent with prerequisite X, X waits for Y, so Y is taken first.
  for (const std::string& dependant : dependants) {
    if (!catalog.DependencyIsToBeRemoved(dependant))
      return dependentError(id, dependant, "is not configured to be removed");
    core::log::Print("..adding patch '" + dependant + "' as dependent on patch");
    waiting.insert(dependant);
  }
  return "";
}

std::string buildDependencies(const std::map<std::string, model::OutputNodeTemplate>& nodeTemplates,
                              Dependencies& deps) {
  Catalog catalog(nodeTemplates);
  for (const auto& [key, nodeTemplate] : nodeTemplates) {
    for (const model::Patch& patch : nodeTemplate.Properties.Patches) {
      const std::string& id = patch.ID.Value;
      core::log::Print("Processing patch " + id);
      std::set<std::string> waiting;
      std::string error = addPatch(catalog, deps, patch, waiting);
      if (!error.empty()) return error;
      // Only patches that wait get an entry, so an empty patchDependencies after Sort means every
      // waiter was released.
      if (!waiting.empty()) deps.patchDependencies[id] = std::move(waiting);
      deps.patchNames[id] = PatchToApply{patch, nodeTemplate.Properties.Home.Value, nodeTemplate.ID};
    }
  }
  // patchDependencies is ordered by id, so each waitersOf list is in ascending id order. Waiters
  // released by the same taken patch enter the queue in that order.
  for (const auto& [waitingId, waitsFor] : deps.patchDependencies) {
    for (const std::string& id : waitsFor) deps.waitersOf[id].push_back(waitingId);
  }
  return "";
}

}  // namespace

std::vector<std::string> SplitPrerequisites(const std::string& prereqPatchIds) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    size_t comma = prereqPatchIds.find(',', start);
    // When no comma is left, comma is npos and substr clamps the count to the rest of the text;
    // "a,,b " gives "a", "", "b ".
    pieces.push_back(prereqPatchIds.substr(start, comma - start));
    if (comma == std::string::npos) return pieces;
    start = comma + 1;
  }
}

void Dependants::Add(const std::string& id, const std::string& prereqPatchIds) {
  if (prereqPatchIds.empty()) return;  // no prerequisites, not one empty one
  std::vector<std::string> pieces = SplitPrerequisites(prereqPatchIds);
  // Sorting makes duplicate pieces adjacent for unique, so "12,12" lists the patch only once under
  // "12".
  std::sort(pieces.begin(), pieces.end());
  pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
  for (const std::string& piece : pieces) byPrerequisite_[piece].push_back(id);
}

const std::vector<std::string>& Dependants::Of(const std::string& dep) const {
  // Unknown ids get a shared empty vector, so the returned reference is valid for any argument.
  static const std::vector<std::string> none;
  auto found = byPrerequisite_.find(dep);
  return found == byPrerequisite_.end() ? none : found->second;
}

Ordered Sort(const std::map<std::string, model::OutputNodeTemplate>& nodeTemplates) {
  Ordered result;
  Dependencies deps;
  result.error = buildDependencies(nodeTemplates, deps);
  if (!result.error.empty()) return result;

  ReadyQueue ready;
  // Every id in initiallyReadyIds was also put in patchNames, so at() finds it.
  for (const std::string& id : deps.initiallyReadyIds) ready.Push(&deps.patchNames.at(id));
  while (!ready.Empty()) {
    const PatchToApply* taken = ready.getNextPatch();
    const std::string& takenId = taken->Details.ID.Value;
    core::log::Print("Processing no dependency patch '" + takenId + "'");
    // The patch is copied, so the result does not depend on deps, which goes away on return.
    result.graph.push_back(*taken);
    auto waiters = deps.waitersOf.find(takenId);
    if (waiters == deps.waitersOf.end()) continue;
    for (const std::string& waitingId : waiters->second) {
      auto entry = deps.patchDependencies.find(waitingId);
      // Skips a waiter that is already released or no longer waits for this id.
      if (entry == deps.patchDependencies.end() || !entry->second.contains(takenId)) continue;
      core::log::Print("..checking dependencies for patch '" + waitingId + "'");
      core::log::Print("..dependencies contain '" + takenId + "' - removing entry");
      entry->second.erase(takenId);
      // Example: C waits for {A, B}; taking B leaves {A}, and only taking A releases C.
      if (!entry->second.empty()) continue;
      core::log::Print(".." + waitingId + " now has 0 dependencies - adding to no dependency patches!");
      deps.patchDependencies.erase(entry);
      ready.Push(&deps.patchNames.at(waitingId));
    }
  }
  // Patches in or behind a cycle never become ready. The graph keeps the patches already ordered,
  // and only the error marks the result as incomplete.
  if (!deps.patchDependencies.empty()) {
    for (const auto& [waitingId, waitsFor] : deps.patchDependencies)
      core::log::Print("Still have dependencies unprocessed for patch '" + waitingId + "'");
    result.error = "Circular dependency found";
  }
  return result;
}

}  // namespace sort
