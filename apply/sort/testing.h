#pragma once

#include <map>
#include <string>
#include <vector>

#include "apply/model/model.h"

// Runsheets for the tests of both programs' patch ordering.
namespace sort::testing {

struct PatchSpec {
  std::string id, prereqs, ensure;
};

using NodeTemplates = std::map<std::string, model::OutputNodeTemplate>;

// One node template per key, with the home "/home/<key>" and the given patches.
inline NodeTemplates Runsheet(const std::map<std::string, std::vector<PatchSpec>>& products) {
  NodeTemplates nodeTemplates;
  for (const auto& [key, patches] : products) {
    model::OutputNodeTemplate& nodeTemplate = nodeTemplates[key];
    nodeTemplate.ID = key;
    nodeTemplate.Properties.Home.Value = "/home/" + key;
    for (const PatchSpec& spec : patches) {
      model::Patch patch;
      patch.ID.Value = spec.id;
      patch.PreReqPatchIds.Value = spec.prereqs;
      patch.Ensure.Value = spec.ensure;
      nodeTemplate.Properties.Patches.push_back(patch);
    }
  }
  return nodeTemplates;
}

inline NodeTemplates Runsheet(const std::vector<PatchSpec>& patches, const std::string& key = "zqj.wls.Fmw-1") {
  return Runsheet(std::map<std::string, std::vector<PatchSpec>>{{key, patches}});
}

}  // namespace sort::testing
