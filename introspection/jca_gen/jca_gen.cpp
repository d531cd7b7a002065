/*
 * Turns the deployment plans of a domain's resource adapter deployments into JSON node-template
 * entries and splices them into text at JCA_PLACEHOLDER. Generate walks the domain's app
 * deployments and keeps those that have a plan path and an adapter name. It reads each plan file
 * into a DeploymentPlan, and processDp turns the variable assignments of the plan's last
 * weblogic-connector module descriptor into connection instances. MatchPropertyAssignment splits
 * each assignment's XPath into factory interface, JNDI name and property name, and the plan
 * variable of the assignment's name supplies the value. Replace puts the same generated text at
 * every placeholder, while DiscoverProductHome looks only at deployment source paths.
 */
#include "introspection/jca_gen/jca_gen.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/exit.h"
#include "core/files.h"
#include "core/json.h"
#include "introspection/wls/wls.h"
#include "introspection/wls/xml.h"

namespace jca_gen {

namespace {

struct Variable {
  std::string Name;
  std::string Value;
};

struct VariableAssignment {
  std::string Name;
  std::string XPath;
};

struct ModuleDescriptor {
  std::string RootElement;
  std::vector<jca_gen::VariableAssignment> VariableAssignment;
};

// All variable-definition and module-override elements of a plan gathered into one record each.
struct DeploymentPlan {
  std::vector<jca_gen::Variable> Variable;
  std::vector<jca_gen::ModuleDescriptor> ModuleDescriptor;
};

struct Properties {
  std::string Name;
  std::string Value;
};

struct ConnectionInstance {
  std::string JndiName;
  std::string ConnectionFactoryInterface;
  std::vector<jca_gen::Properties> Properties;
};

Variable decodeVariable(pugi::xml_node element) {
  return {wls::LastText(element, "name"), wls::LastText(element, "value")};
}

VariableAssignment decodeVariableAssignment(pugi::xml_node element) {
  return {wls::LastText(element, "name"), wls::LastText(element, "xpath")};
}

ModuleDescriptor decodeModuleDescriptor(pugi::xml_node element) {
  return {wls::LastText(element, "root-element"),
          wls::Records(element, "variable-assignment", decodeVariableAssignment)};
}

bool parseDeploymentPlan(std::string_view text, DeploymentPlan& plan, std::string& error) {
  pugi::xml_document document;
  if (!wls::ParseXml(text, "deployment-plan", document, error)) return false;
  pugi::xml_node root = wls::Root(document);
  plan.Variable = wls::Records(root, "variable-definition/variable", decodeVariable);
  plan.ModuleDescriptor =
      wls::Records(root, "module-override/module-descriptor", decodeModuleDescriptor);
  return true;
}

// Any read or parse failure prints a message and throws core::Exit{255}, so one unreadable plan
// ends the whole generation instead of being skipped.
template <class Record, class Parse>
Record readModel(const std::string& path, const std::string& modelName, Parse parse) {
  std::string text, error;
  if (!core::ReadFile(path, text, error)) {
    core::Print("Unable to convert file " + path + " to " + modelName + " due to " + error);
    throw core::Exit{255};
  }
  Record record;
  if (!parse(text, record, error)) {
    core::Print("Unable to read in " + path + " due to " + error);
    throw core::Exit{255};
  }
  return record;
}

// A deployment counts as an adapter if its name ends in "Adapter" (such as DbAdapter) or is
// exactly "iwafjca".
bool isAdapter(const std::string& name) { return name.ends_with("Adapter") || name == "iwafjca"; }

// An absolute plan path stands on its own; a relative one lies in the plan directory, itself
// under the domain home unless absolute.
std::string planFile(const wls::AppDeployment& deployment, const std::string& domainHome) {
  if (deployment.PlanPath.starts_with('/')) return deployment.PlanPath;
  if (deployment.PlanDir.empty()) return domainHome + "/" + deployment.PlanPath;
  if (deployment.PlanDir.starts_with('/')) return deployment.PlanDir + "/" + deployment.PlanPath;
  // For example, domain home /d, PlanDir "plan" and PlanPath "Plan.xml" give /d/plan/Plan.xml.
  return domainHome + "/" + deployment.PlanDir + "/" + deployment.PlanPath;
}

// Variable values by name; the first variable of a name is the one a plan's assignment means.
std::unordered_map<std::string, std::string> valuesByName(const std::vector<Variable>& variables) {
  std::unordered_map<std::string, std::string> values;
  // emplace does nothing for a name already present, which is how the first variable of a repeated
  // name wins.
  for (const Variable& variable : variables) values.emplace(variable.Name, variable.Value);
  return values;
}

std::string valueOf(const std::string& name, const std::unordered_map<std::string, std::string>& values) {
  auto it = values.find(name);
  // An assignment whose variable is not defined gets an empty value instead of being dropped.
  return it == values.end() ? std::string() : it->second;
}

// Connection properties are assigned by XPaths of this shape: factory interface, JNDI name of the
// connection instance, property name, each between a part and the next.
constexpr std::string_view kBeforeFactory =
    "/weblogic-connector/outbound-resource-adapter/connection-definition-group/"
    "[connection-factory-interface=\"";
constexpr std::string_view kBeforeJndiName = "\"]/connection-instance/[jndi-name=\"";
constexpr std::string_view kBeforeProperty =
    "\"]/connection-properties/properties/property/[name=\"";
constexpr std::string_view kAfterProperty = "\"]/value";

// Start of the last occurrence of `part` that lies wholly within [from, to) of `text`, or npos.
size_t lastWithin(std::string_view text, std::string_view part, size_t from, size_t to) {
  // A `to` of npos means an earlier search in the chain failed, so the failure carries through. If
  // a line has no kAfterProperty, the property and JNDI searches also return npos. Searching the
  // substring ensures that a match lies wholly inside the range.
  if (to == std::string_view::npos || to < from) return std::string_view::npos;
  size_t found = text.substr(from, to - from).rfind(part);
  return found == std::string_view::npos ? found : from + found;
}

// The instance of `jndiName`, added at the end when first met; `positions` indexes `instances`.
ConnectionInstance& instanceNamed(std::vector<ConnectionInstance>& instances,
                                  std::unordered_map<std::string, size_t>& positions,
                                  const std::string& jndiName) {
  // The index is recorded only the first time a name is seen. Later assignments for the same JNDI
  // name reach the same instance, and instances stay in first-met order. The returned reference
  // lasts only until the next push_back.
  auto [it, added] = positions.emplace(jndiName, instances.size());
  if (added) instances.push_back({jndiName, "", {}});
  return instances[it->second];
}

// The connection instances assigned by the plan's last WebLogic connector descriptor, in the order
// first met.
std::vector<ConnectionInstance> connectionInstances(const DeploymentPlan& plan) {
  // Searching from the back picks the plan's last weblogic-connector descriptor, and any earlier
  // one is ignored.
  auto descriptor =
      std::find_if(plan.ModuleDescriptor.rbegin(), plan.ModuleDescriptor.rend(),
                   [](const ModuleDescriptor& d) { return d.RootElement == "weblogic-connector"; });
  std::vector<ConnectionInstance> instances;
  if (descriptor == plan.ModuleDescriptor.rend()) return instances;
  const std::unordered_map<std::string, std::string> values = valuesByName(plan.Variable);
  std::unordered_map<std::string, size_t> positions;
  for (const VariableAssignment& assignment : descriptor->VariableAssignment) {
    std::optional<PropertyAssignment> match = MatchPropertyAssignment(assignment.XPath);
    if (!match) continue;
    ConnectionInstance& instance = instanceNamed(instances, positions, match->jndiName);
    // Every matching assignment overwrites the factory interface, so an instance keeps the
    // interface from its last assignment.
    instance.ConnectionFactoryInterface = match->factoryInterface;
    std::string value =
        wls::MaskClearTextPassword(match->property, valueOf(assignment.Name, values));
    instance.Properties.push_back({match->property, value});
  }
  return instances;
}

// Every scalar in the node is wrapped as {"_value": text}, the same form the stylesheet templates
// use.
core::json::Value wrapped(const std::string& text) { return {{"_value", text}}; }

core::json::Value instanceNode(const ConnectionInstance& instance) {
  std::string vorqId = instance.JndiName;
  // Slashes in the JNDI name become dashes in the vorqId, so eis/DB/Orders gives eis-DB-Orders.
  std::replace(vorqId.begin(), vorqId.end(), '/', '-');
  core::json::Value properties = core::json::Value::array();
  for (const Properties& property : instance.Properties) {
    properties.push_back({{"vorqId", wrapped(property.Name)}, {"value", wrapped(property.Value)}});
  }
  return {{"connectionFactoryInterface", wrapped(instance.ConnectionFactoryInterface)},
          {"jndiName", wrapped(instance.JndiName)},
          {"vorqId", wrapped(vorqId)},
          {"property", properties}};
}

std::string processDp(const std::string& adapterType, const DeploymentPlan& dpModel) {
  std::vector<ConnectionInstance> instances = connectionInstances(dpModel);
  // A plan that assigns no connection property adds nothing, not even an adapter node.
  if (instances.empty()) return std::string();
  core::json::Value instanceNodes = core::json::Value::array();
  for (const ConnectionInstance& instance : instances)
    instanceNodes.push_back(instanceNode(instance));
  const std::string key = "zqj.wls.JcaAdapter-" + adapterType;
  core::json::Value node = {{"id", key},
                            {"name", adapterType},
                            {"type", "zqj.wls.JcaAdapter"},
                            {"properties", {{"instance", instanceNodes}}},
                            {"requirements", core::json::Value::object()},
                            {"capabilities", core::json::Value::object()}};
  // The result is one object member, "key":{...}, with a trailing comma and newline, ready to sit
  // among other members where JCA_PLACEHOLDER stood.
  return core::json::Quote(key) + ":" + core::json::Dump(node) + ",\n";
}

}  // namespace

std::optional<PropertyAssignment> MatchPropertyAssignment(std::string_view xpath) {
  // The names are the longest that fit, so each part is the last of its kind before the next one.
  // The names cannot span a line end: when a line holds no fit from its first start, no later
  // start on that line fits either, and the search goes on with the next line.
  for (size_t start = xpath.find(kBeforeFactory); start != std::string_view::npos;) {
    const size_t factory = start + kBeforeFactory.size();
    const size_t lineEnd = std::min(xpath.find_first_of("\r\n", start), xpath.size());
    // The parts are found from right to left: the last /value on the line, then the last property
    // prefix before it, then the last JNDI prefix before that. For example, a line with the
    // factory prefix followed by
    // F"]/connection-instance/[jndi-name="eis/A"]/connection-properties/properties/property/[name="P"]/value
    // yields F, eis/A and P.
    const size_t tail = lastWithin(xpath, kAfterProperty, factory, lineEnd);
    const size_t property = lastWithin(xpath, kBeforeProperty, factory, tail);
    const size_t jndiName = lastWithin(xpath, kBeforeJndiName, factory, property);
    if (jndiName != std::string_view::npos) {
      auto between = [&](size_t from, size_t to) {
        return std::string(xpath.substr(from, to - from));
      };
      return PropertyAssignment{
          between(factory, jndiName),
          between(jndiName + kBeforeJndiName.size(), property),
          between(property + kBeforeProperty.size(), tail),
      };
    }
    // When the line has no fit, the next start is searched for from the line end, skipping any
    // later starts on the same line.
    start = xpath.find(kBeforeFactory, lineEnd);
  }
  return std::nullopt;
}

std::string Generate(const wls::Domain& domain, const std::string& domainHome) {
  std::string generated;
  for (const wls::AppDeployment& deployment : domain.AppDeployment) {
    // Deployments without a plan path, or not named as adapters, are skipped before any file is
    // read.
    if (deployment.PlanPath.empty() || !isAdapter(deployment.Name)) continue;
    auto plan = readModel<DeploymentPlan>(planFile(deployment, domainHome), "Deployment Plan Model",
                                          parseDeploymentPlan);
    generated += processDp(deployment.Name, plan);
  }
  return generated;
}

std::string Replace(const std::string& input, const wls::Domain& domain,
                    const std::string& domainHome) {
  static constexpr std::string_view placeholder = "JCA_PLACEHOLDER";
  // Generate runs, and can exit, even when the input has no placeholder. In that case the loop
  // never runs and the input is returned unchanged.
  const std::string adapters = Generate(domain, domainHome);
  std::string output;
  size_t start = 0;
  for (size_t found; (found = input.find(placeholder, start)) != std::string::npos;
       start = found + placeholder.size()) {
    // Every occurrence receives the same adapters text, and the text between occurrences is copied
    // as it is.
    output.append(input, start, found - start).append(adapters);
  }
  return output.append(input, start);
}

std::string DiscoverProductHome(const wls::Domain& domain) {
  for (const wls::AppDeployment& deployment : domain.AppDeployment) {
    // The product home is everything before the first "/oracle_common/" in the first source path
    // that has one. For example, /u01/fmw/oracle_common/modules/x.jar gives /u01/fmw. If no path
    // has it, an empty string is returned.
    size_t found = deployment.SourcePath.find("/oracle_common/");
    if (found != std::string::npos) return deployment.SourcePath.substr(0, found);
  }
  return std::string();
}

}  // namespace jca_gen
