#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Drift: what differs between the platform model the user keeps (fc.json, the provided state)
// and the environment the introspection has just found (the files model and blueprint).
namespace drift {

// The product list of a node template's requirements or capabilities ("zqj.def.Product").
struct Requirements {
  std::vector<std::string> Products;
};
struct Capabilities {
  std::vector<std::string> Products;
};

struct NodeTemplate {
  std::string ID;
  std::string Name;
  std::string Type;
  nlohmann::json Properties;  // free tree, keys sorted; null when the node template has none
  drift::Requirements Requirements;
  drift::Capabilities Capabilities;
};

using NodeTemplates = std::map<std::string, NodeTemplate>;

// One differing or one-sided value.
struct Value {
  std::string Key;
  std::string ProvidedValue;  // from fc.json
  std::string ExistingValue;  // from the environment
  bool operator==(const Value&) const = default;
};

struct ResourceObject;

// The children of a report entry. A report is as deep as the properties it describes, so the
// entries are destroyed one after the other rather than each inside its parent.
struct ResourceObjectList : std::vector<ResourceObject> {
  using std::vector<ResourceObject>::vector;
  ResourceObjectList() = default;
  ResourceObjectList(const ResourceObjectList&) = default;
  ResourceObjectList(ResourceObjectList&&) = default;
  ResourceObjectList& operator=(const ResourceObjectList&) = default;
  ResourceObjectList& operator=(ResourceObjectList&&) = default;
  ~ResourceObjectList();
};

// One entry of the report: a node template, or a group of properties inside one.
struct ResourceObject {
  std::string Name;
  std::string Type;
  bool IsNew = false;  // found on one side only
  ResourceObjectList Children;
  std::vector<Value> Values;
  bool operator==(const ResourceObject&) const = default;
};

struct Result {
  std::string drift;  // compact JSON of the report, "null" when nothing differs
  // The reader's error when a document does not decode, or why the report cannot be written;
  // drift is then empty.
  std::string error;
};

// Compares the provided platform model (`model`, the text of fc.json) with the environment
// (`env`, the text of the file model), after filling the environment from the blueprint file.
// Types of one-sided node templates are printed as they are met. A report that would nest deeper
// than core::json::kMaxDepth levels, which the reader could not take back, is an error. A
// blueprint that cannot be read ends the process with status 255.
Result Check(const std::string& model, const std::string& env,
             const std::string& blueprintPath = "blueprint");

// Fills `destination` from `source` and never overrides: node templates that the destination
// lacks are added whole; for those on both sides that have properties in the destination,
// properties that the destination lacks or holds empty are taken from the source, level by level
// through nested objects. A destination node template without properties stays without.
void MergeInto(NodeTemplates& destination, NodeTemplates source);

// The report as compact JSON: fields in record order, empty lists as null.
std::string WriteReport(const std::vector<ResourceObject>& report);

}  // namespace drift
