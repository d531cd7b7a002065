#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "apply/model/model.h"

// Patch ordering: prerequisites before the patches that need them, and patches to be removed
// after the patches that name them, with the runsheet checked for consistency first.
namespace sort {

struct PatchToApply {
  model::Patch Details;
  std::string Home;       // home of the runsheet node template that lists the patch
  std::string ProductID;  // id of that node template
  bool operator==(const PatchToApply&) const = default;
};

using PatchGraph = std::vector<PatchToApply>;

struct Ordered {
  PatchGraph graph;
  std::string error;  // empty when the ordering succeeded
};

Ordered Sort(const std::map<std::string, model::OutputNodeTemplate>& nodeTemplates);

// The pieces of a prerequisite text, split at every "," without trimming.
std::vector<std::string> SplitPrerequisites(const std::string& prereqPatchIds);

// Which patches name a given id as one of their prerequisite pieces (compared exactly), in the
// order the patches were added. Built once so that each lookup is cheap.
class Dependants {
 public:
  void Add(const std::string& id, const std::string& prereqPatchIds);
  const std::vector<std::string>& Of(const std::string& dep) const;

 private:
  std::unordered_map<std::string, std::vector<std::string>> byPrerequisite_;
};

// Works on any node-template map whose properties list patches with `ID` and `PreReqPatchIds`.
template <class NodeTemplates>
Dependants IndexDependants(const NodeTemplates& nodeTemplates) {
  Dependants index;
  for (const auto& [key, nodeTemplate] : nodeTemplates) {
    for (const auto& patch : nodeTemplate.Properties.Patches)
      index.Add(patch.ID.Value, patch.PreReqPatchIds.Value);
  }
  return index;
}

template <class NodeTemplates>
std::vector<std::string> GetPatchesThatDependendOnThis(const NodeTemplates& nodeTemplates,
                                                       const std::string& dep) {
  return IndexDependants(nodeTemplates).Of(dep);
}

}  // namespace sort
