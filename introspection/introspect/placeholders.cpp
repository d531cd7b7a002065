#include "introspection/introspect/placeholders.h"

#include <functional>
#include <map>
#include <string_view>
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

// The model stylesheet writes a managed server's cluster name, followed by this placeholder, in
// two JSON strings: at the start of the server's vorqId ("<cluster>_PRODUCT_PLACEHOLDER.server1")
// and after kClusterKey as the whole of its cluster requirement
// ("zqj.wls.Cluster-<cluster>_PRODUCT_PLACEHOLDER").
constexpr std::string_view kPlaceholder = "_PRODUCT_PLACEHOLDER";
constexpr std::string_view kClusterKey = "zqj.wls.Cluster-";

// The escaped product of each cluster that hosts one, by escaped cluster name.
std::map<std::string, std::string, std::less<>> escapedClusterProducts(const Variables& variables) {
  const std::string prefix = "cluster.", suffix = ".product";
  std::map<std::string, std::string, std::less<>> products;
  for (const auto& [key, product] : variables) {
    if (key.size() < prefix.size() + suffix.size() || !key.starts_with(prefix) ||
        !key.ends_with(suffix))
      continue;
    products.emplace(JsonStringContent(std::string_view(key).substr(
                         prefix.size(), key.size() - prefix.size() - suffix.size())),
                     JsonStringContent(product));
  }
  return products;
}

// Where the JSON string that holds text[at] starts: right after the last quote before `at` that
// is not escaped (a quote after an odd run of backslashes is), looking back no further than
// `from`.
size_t stringStart(std::string_view text, size_t from, size_t at) {
  for (size_t quote = at; quote > from; --quote) {
    if (text[quote - 1] != '"') continue;
    size_t backslash = quote - 1;
    while (backslash > from && text[backslash - 1] == '\\') --backslash;
    if ((quote - 1 - backslash) % 2 == 0) return quote;
  }
  return from;
}

// The cluster name that the placeholder at `at` follows: the whole of its JSON string before it,
// less kClusterKey when the placeholder ends the string.
std::string_view clusterNameBefore(std::string_view text, size_t from, size_t at) {
  const size_t start = stringStart(text, from, at);
  std::string_view name = text.substr(start, at - start);
  if (text.substr(at + kPlaceholder.size()).starts_with('"') && name.starts_with(kClusterKey))
    name.remove_prefix(kClusterKey.size());
  return name;
}

// Every placeholder replaced, together with the cluster name before it, by the cluster's product,
// in one pass. A cluster that hosts no product keeps its name.
std::string fillClusterProducts(std::string_view text, const Variables& variables) {
  const auto products = escapedClusterProducts(variables);
  std::string filled;
  size_t copied = 0;
  for (size_t found = text.find(kPlaceholder); found != std::string_view::npos;
       found = text.find(kPlaceholder, copied)) {
    std::string_view name = clusterNameBefore(text, copied, found);
    auto product = products.find(name);
    if (product == products.end()) {
      filled.append(text.substr(copied, found - copied));
    } else {
      filled.append(text.substr(copied, found - name.size() - copied)).append(product->second);
    }
    copied = found + kPlaceholder.size();
  }
  return filled.append(text.substr(copied));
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

std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to) {
  size_t found = text.find(from);
  if (!from.empty() && found != std::string::npos) text.replace(found, from.size(), to);
  return text;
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

std::string FillModel(std::string text, const Variables& variables, const ModelValues& values) {
  auto fillFirst = [&text](const std::string& placeholder, const std::string& value) {
    text = ReplaceFirst(std::move(text), placeholder, value);
  };
  fillFirst("BP_PLACEHOLDER", JsonStringContent(values.blueprintId));
  // A cluster that hosts no product found is known by its own name, as the blueprint of a plain
  // WebLogic domain names its clusters.
  text = FillProductTargeting(fillClusterProducts(text, variables), variables);
  fillFirst("RCU_URL", JsonStringContent(variable(variables, "rcu.url")));
  fillFirst("RCU_PREFIX", JsonStringContent(variable(variables, "rcu.prefix")));
  fillFirst("JDBC_PLACEHOLDER", values.dataSources);
  if (values.soacs) fillFirst("ADMIN_PUBLIC_PLACEHOLDER", JsonStringContent(values.adminAddress));
  if (!values.environmentId.empty())
    fillFirst(kEnvironmentType, JsonStringContent(values.environmentId));
  if (!values.infraId.empty())
    fillFirst(kInfrastructureProvider, JsonStringContent(values.infraId));
  return text;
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
