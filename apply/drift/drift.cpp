#include "apply/drift/drift.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/console.h"
#include "core/exit.h"
#include "core/files.h"
#include "core/json.h"

namespace drift {

namespace {

using core::json::Decoder;
using Json = nlohmann::json;

// Kinds of node template whose differences the platform does not act on.
constexpr std::array<std::string_view, 13> kUncomparableTypes = {
    "zqj.def.Custom",
    "zqj.def.Product",
    "zqj.infra.ComputeGroup",
    "zqj.wls.Fmw",
    "zqj.infra.LoadBalancer",
    "zqj.wls.CoherenceCluster",
    "zqj.wls.AppDeployment",
    "zqj.wls.wm.WorkManager",
    "zqj.wls.SecurityConfiguration",
    "zqj.wls.wm.MinThreadConstraint",
    "zqj.wls.wm.FairShareRequestClass",
    "zqj.wls.wm.CapacityConstraint",
    "zqj.wls.wm.MaxThreadConstraint",
};

// Identities and credentials differ between environments by design, or are stored encrypted.
constexpr std::array<std::string_view, 5> kUncheckableKeys = {
    "vorqId", "nodeId", "nodeManagerUsername", "nodeManagerPassword", "password"};

// Secrets that a one-sided entry must not copy into the report.
constexpr std::array<std::string_view, 2> kSecretKeys = {"password", "nodeManagerPassword"};

template <size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

bool isComparible(const std::string& type) { return !contains(kUncomparableTypes, type); }
bool checkableEnvKey(const std::string& key) { return !contains(kUncheckableKeys, key); }

// ---- reading ----

void decodeProducts(Decoder& decoder, const core::json::Value& object, std::string_view field,
                    std::vector<std::string>& products) {
  const core::json::Value* member = Decoder::Find(object, field);
  if (!member || !decoder.ExpectObject(*member, field)) return;
  decoder.List(*member, "zqj.def.Product", products,
               [&decoder](const core::json::Value& element, std::string& out) {
                 if (element.is_string())
                   out = element.get<std::string>();
                 else if (!element.is_null())
                   decoder.TypeError(element, "zqj.def.Product", "string");
               });
}

void decodeNodeTemplate(Decoder& decoder, const core::json::Value& object, NodeTemplate& out) {
  if (object.is_null() || !decoder.ExpectObject(object, "NodeTemplate")) return;
  decoder.String(object, "id", out.ID);
  decoder.String(object, "name", out.Name);
  decoder.String(object, "type", out.Type);
  if (const core::json::Value* properties = Decoder::Find(object, "properties")) {
    if (decoder.ExpectObject(*properties, "properties")) out.Properties = Json(*properties);
  }
  decodeProducts(decoder, object, "requirements", out.Requirements.Products);
  decodeProducts(decoder, object, "capabilities", out.Capabilities.Products);
}

// Follows `path` from the document to the node-template table and decodes it. A missing step
// leaves the table empty; returns the reader's first error, or "".
std::string decodeNodeTemplates(const std::string& text, std::initializer_list<const char*> path,
                                NodeTemplates& out) {
  core::json::Value document;
  try {
    document = core::json::Parse(text);
  } catch (const core::json::ParseError& e) {
    return e.what();
  }
  Decoder decoder;
  const core::json::Value* current = &document;
  if (current->is_null()) return "";
  if (!decoder.ExpectObject(*current, "document")) return decoder.Error();
  for (const char* key : path) {
    current = Decoder::Find(*current, key);
    if (!current) return "";
    if (!decoder.ExpectObject(*current, key)) return decoder.Error();
  }
  for (auto it = current->begin(); it != current->end(); ++it)
    decodeNodeTemplate(decoder, it.value(), out[it.key()]);
  return decoder.Error();
}

// ---- merging ----

bool isEmpty(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return true;
    case Json::value_t::string:
      return value.get_ref<const std::string&>().empty();
    case Json::value_t::object:
    case Json::value_t::array:
      return value.empty();
    case Json::value_t::boolean:
      return !value.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return value.get<double>() == 0;
    default:
      return false;
  }
}

void fillObject(Json& destination, const Json& source) {
  for (auto it = source.begin(); it != source.end(); ++it) {
    if (it.value().is_null()) continue;
    auto found = destination.find(it.key());
    if (found == destination.end() || isEmpty(*found)) {
      destination[it.key()] = it.value();
    } else if (found->is_object() && it.value().is_object()) {
      fillObject(*found, it.value());
    }
  }
}

// ---- comparing ----

const Json* asObject(const Json* value) { return value && value->is_object() ? value : nullptr; }

const Json* member(const Json* object, const std::string& key) {
  if (!object) return nullptr;
  auto found = object->find(key);
  return found == object->end() ? nullptr : &*found;
}

// The text of a value wrapper; values that are not text are shown as JSON.
std::string text(const Json& value) {
  return value.is_string() ? value.get<std::string>() : core::json::Dump(value);
}

bool smartMatch(const NodeTemplate& environment, const NodeTemplate& provided) {
  if (environment.Type != provided.Type) return false;
  const Json* environmentName = member(&environment.Properties, "name");
  const Json* providedName = member(&provided.Properties, "name");
  if (environmentName && !environmentName->is_null() && providedName && !providedName->is_null()) {
    const Json* a = member(asObject(environmentName), "_value");
    const Json* b = member(asObject(providedName), "_value");
    if (!a || !b) return !a && !b;
    return *a == *b;
  }
  return environment.Name == provided.Name;
}

bool determineDiffsRecursively(const std::string& key, const Json* e, const Json* m,
                               ResourceObject& entry) {
  const Json* ev = member(e, "_value");
  const Json* mv = member(m, "_value");
  if (ev && mv) {
    if (!checkableEnvKey(key)) return false;
    if (text(*ev) == text(*mv)) return false;
    entry.Values.push_back({key, text(*mv), text(*ev)});
    return true;
  }
  if (ev || mv) return false;
  if (!e) return false;
  bool changed = false;
  for (auto it = e->begin(); it != e->end(); ++it) {
    ResourceObject child{entry.Name, key, false, {}, {}};
    if (determineDiffsRecursively(it.key(), asObject(&it.value()), asObject(member(m, it.key())),
                                  child)) {
      entry.Children.push_back(std::move(child));
      changed = true;
    }
  }
  return changed;
}

bool determineDiff(const NodeTemplate& environment, const NodeTemplate& provided,
                   ResourceObject& entry) {
  entry = {provided.Name, provided.Type, false, {}, {}};
  bool changed = false;
  for (auto it = environment.Properties.begin(); it != environment.Properties.end(); ++it) {
    if (determineDiffsRecursively(it.key(), asObject(&it.value()),
                                  asObject(member(&provided.Properties, it.key())), entry))
      changed = true;
  }
  return changed;
}

void convertNodeTemplateToResourceObjectRecursively(const std::string& key, const Json* object,
                                                    ResourceObject& entry, bool provided) {
  if (const Json* value = member(object, "_value")) {
    if (contains(kSecretKeys, key)) return;
    std::string shown = text(*value);
    entry.Values.push_back({key, provided ? shown : "", provided ? "" : shown});
    return;
  }
  ResourceObject child{entry.Name, key, true, {}, {}};
  if (object) {
    for (auto it = object->begin(); it != object->end(); ++it)
      convertNodeTemplateToResourceObjectRecursively(it.key(), asObject(&it.value()), child,
                                                     provided);
  }
  entry.Children.push_back(std::move(child));
}

ResourceObject convertNodeTemplateToResourceObject(const NodeTemplate& nodeTemplate,
                                                   bool provided) {
  ResourceObject entry{nodeTemplate.Name, nodeTemplate.Type, true, {}, {}};
  for (auto it = nodeTemplate.Properties.begin(); it != nodeTemplate.Properties.end(); ++it)
    convertNodeTemplateToResourceObjectRecursively(it.key(), asObject(&it.value()), entry,
                                                   provided);
  return entry;
}

NodeTemplates::iterator findCounterpart(NodeTemplates& environment, const std::string& key,
                                        const NodeTemplate& provided) {
  auto same = environment.find(key);
  if (same != environment.end()) return same;
  return std::find_if(environment.begin(), environment.end(),
                      [&](const auto& entry) { return smartMatch(entry.second, provided); });
}

std::vector<ResourceObject> compare(NodeTemplates& environment, const NodeTemplates& provided) {
  std::vector<ResourceObject> report;
  for (const auto& [key, nodeTemplate] : provided) {
    if (!isComparible(nodeTemplate.Type)) continue;
    auto counterpart = findCounterpart(environment, key, nodeTemplate);
    if (counterpart != environment.end()) {
      ResourceObject entry;
      if (determineDiff(counterpart->second, nodeTemplate, entry))
        report.push_back(std::move(entry));
      environment.erase(counterpart);
    } else {
      core::Print(nodeTemplate.Type + "\n");
      report.push_back(convertNodeTemplateToResourceObject(nodeTemplate, true));
    }
  }
  for (const auto& [key, nodeTemplate] : environment) {
    if (!isComparible(nodeTemplate.Type)) continue;
    core::Print(nodeTemplate.Type + "\n");
    report.push_back(convertNodeTemplateToResourceObject(nodeTemplate, false));
  }
  return report;
}

// ---- writing ----

template <class T, class Encode>
core::json::Value encodeList(const std::vector<T>& list, Encode encode) {
  if (list.empty()) return nullptr;
  core::json::Value array = core::json::Value::array();
  for (const T& element : list) array.push_back(encode(element));
  return array;
}

core::json::Value encode(const Value& value) {
  return {{"key", value.Key},
          {"providedValue", value.ProvidedValue},
          {"existingValue", value.ExistingValue}};
}

core::json::Value encode(const ResourceObject& entry) {
  core::json::Value object = core::json::Value::object();
  object["name"] = entry.Name;
  object["type"] = entry.Type;
  object["isNew"] = entry.IsNew;
  object["children"] = encodeList(entry.Children, [](const auto& c) { return encode(c); });
  object["values"] = encodeList(entry.Values, [](const auto& v) { return encode(v); });
  return object;
}

}  // namespace

void MergeInto(NodeTemplates& destination, const NodeTemplates& source) {
  for (const auto& [key, nodeTemplate] : source) {
    auto found = destination.find(key);
    if (found == destination.end()) {
      destination.emplace(key, nodeTemplate);
    } else {
      fillObject(found->second.Properties, nodeTemplate.Properties);
    }
  }
}

std::string WriteReport(const std::vector<ResourceObject>& report) {
  return core::json::Dump(encodeList(report, [](const auto& entry) { return encode(entry); }));
}

Result Check(const std::string& model, const std::string& env, const std::string& blueprintPath) {
  const auto introspected = {"initialVersion", "serviceTemplate", "nodeTemplates"};
  NodeTemplates environment;
  if (std::string error = decodeNodeTemplates(env, introspected, environment); !error.empty())
    return {"", error};

  std::string blueprintText, error;
  if (!core::ReadFile(blueprintPath, blueprintText, error)) {
    core::Print("Error reading file: " + error);
    throw core::Exit{255};
  }
  NodeTemplates blueprint;
  if (error = decodeNodeTemplates(blueprintText, introspected, blueprint); !error.empty())
    return {"", error};
  MergeInto(environment, blueprint);

  NodeTemplates provided;
  if (error = decodeNodeTemplates(model, {"data", "nodeTemplates"}, provided); !error.empty())
    return {"", error};

  return {WriteReport(compare(environment, provided)), ""};
}

}  // namespace drift
