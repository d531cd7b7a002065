#include "introspection/introspect/placeholders.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "introspection/common/text.h"

namespace introspect {

namespace {

using common::JsonStringContent;
using common::ReplaceAll;

const std::string kComputeLogicalDefinition = "508a8b36-dc15-4252-b95d-9619865866a9";
const std::string kEnvironmentType = "2499e11e-7916-4b78-81a8-415cd9f34879";
const std::string kInfrastructureProvider = "04a3b432-231a-4418-9d04-33c887784415";

std::string variable(const Variables& variables, const std::string& name) {
  auto found = variables.find(name);
  return found == variables.end() ? std::string() : found->second;
}

// Cluster name and product of every "cluster.<cluster>.product" variable, longest names first.
std::vector<std::pair<std::string, std::string>> clusterProducts(const Variables& variables) {
  const std::string prefix = "cluster.", suffix = ".product";
  std::vector<std::pair<std::string, std::string>> clusters;
  for (const auto& [key, product] : variables) {
    if (key.size() >= prefix.size() + suffix.size() && key.starts_with(prefix) &&
        key.ends_with(suffix))
      clusters.emplace_back(key.substr(prefix.size(), key.size() - prefix.size() - suffix.size()),
                            product);
  }
  std::stable_sort(clusters.begin(), clusters.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  return clusters;
}

void renameSlashedKeys(std::optional<vorqstudio::spec::NodeTemplateMap>& nodeTemplates) {
  if (!nodeTemplates) return;
  std::vector<std::string> slashed;
  for (const auto& [key, nodeTemplate] : *nodeTemplates)
    if (key.find('/') != std::string::npos) slashed.push_back(key);
  for (const std::string& key : slashed) {
    vorqstudio::spec::NodeTemplate nodeTemplate = std::move(nodeTemplates->at(key));
    nodeTemplates->erase(key);
    std::string newId = ReplaceAll(key, "/", "-");
    nodeTemplate.ID = newId;
    nlohmann::json& properties = nodeTemplate.Properties;
    if (properties.is_object() && properties.contains("vorqId") &&
        properties["vorqId"].is_object() && properties["vorqId"].contains("_value") &&
        properties["vorqId"]["_value"].is_string()) {
      properties["vorqId"] = {
          {"_value", ReplaceAll(properties["vorqId"]["_value"].get<std::string>(), "/", "-")}};
    }
    (*nodeTemplates)[newId] = std::move(nodeTemplate);
  }
}

}  // namespace

std::string ReplaceFirst(const std::string& text, const std::string& from, const std::string& to) {
  size_t found = text.find(from);
  if (from.empty() || found == std::string::npos) return text;
  return std::string(text).replace(found, from.size(), to);
}

std::string FillProductTargeting(const std::string& text, const Variables& variables) {
  return ReplaceAll(
      ReplaceAll(text, "PRODUCT_TARGETING_AS", variable(variables, "targeting.has-as")),
      "PRODUCT_TARGETING", variable(variables, "targeting"));
}

std::string FillComputeLogicalDefinition(const std::string& text, const std::string& id) {
  if (id.empty()) return text;
  return ReplaceAll(text, kComputeLogicalDefinition, JsonStringContent(id));
}

std::string FillModel(const std::string& text, const Variables& variables,
                      const ModelValues& values) {
  std::string filled = ReplaceFirst(text, "BP_PLACEHOLDER", JsonStringContent(values.blueprintId));
  for (const auto& [cluster, product] : clusterProducts(variables)) {
    filled = ReplaceAll(filled, JsonStringContent(cluster) + "_PRODUCT_PLACEHOLDER",
                        JsonStringContent(product));
  }
  // A cluster that hosts no product found is known by its own name, as the blueprint of a plain
  // WebLogic domain names its clusters.
  filled = ReplaceAll(filled, "_PRODUCT_PLACEHOLDER", "");
  filled = FillProductTargeting(filled, variables);
  filled = ReplaceFirst(filled, "RCU_URL", JsonStringContent(variable(variables, "rcu.url")));
  filled = ReplaceFirst(filled, "RCU_PREFIX", JsonStringContent(variable(variables, "rcu.prefix")));
  filled = ReplaceFirst(filled, "JDBC_PLACEHOLDER", values.dataSources);
  if (values.soacs)
    filled =
        ReplaceFirst(filled, "ADMIN_PUBLIC_PLACEHOLDER", JsonStringContent(values.adminAddress));
  if (!values.environmentId.empty())
    filled = ReplaceFirst(filled, kEnvironmentType, JsonStringContent(values.environmentId));
  if (!values.infraId.empty())
    filled = ReplaceFirst(filled, kInfrastructureProvider, JsonStringContent(values.infraId));
  return filled;
}

bool SanitiseVorqBlueprintPayload(const std::string& text, vorqstudio::spec::Blueprint& blueprint,
                                  std::string& error) {
  if (!vorqstudio::spec::Read(text, blueprint, error)) return false;
  renameSlashedKeys(blueprint.InitialVersion.ServiceTemplate.NodeTemplates);
  return true;
}

bool SanitiseVorqModelPayload(const std::string& text, vorqstudio::spec::PlatformModel& model,
                              std::string& error) {
  if (!vorqstudio::spec::Read(text, model, error)) return false;
  renameSlashedKeys(model.ModelInitialVersion.ServiceTemplate.NodeTemplates);
  return true;
}

}  // namespace introspect
