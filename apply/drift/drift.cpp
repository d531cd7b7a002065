#include "apply/drift/drift.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <set>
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
    if (decoder.ExpectObject(*properties, "properties"))
      out.Properties = core::json::Copy<Json>(*properties);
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

// Fills level by level through the objects that both hold; values are moved out of `source`.
void fillObject(Json& destination, Json& source) {
  std::vector<std::pair<Json*, Json*>> pending{{&destination, &source}};
  while (!pending.empty()) {
    auto [into, from] = pending.back();
    pending.pop_back();
    for (auto it = from->begin(); it != from->end(); ++it) {
      if (it.value().is_null()) continue;
      auto found = into->find(it.key());
      if (found == into->end() || isEmpty(*found)) {
        (*into)[it.key()] = std::move(it.value());
      } else if (found->is_object() && it.value().is_object()) {
        pending.push_back({&*found, &it.value()});
      }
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

// Equal as nlohmann compares values: numbers of any kind by value, containers member by member.
// Walked without recursion, since a value nests as deep as the document that holds it.
bool sameValue(const Json& a, const Json& b) {
  std::vector<std::pair<const Json*, const Json*>> pending{{&a, &b}};
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    if (!x->is_structured() || !y->is_structured()) {
      if (*x != *y) return false;
      continue;
    }
    if (x->type() != y->type() || x->size() != y->size()) return false;
    for (auto i = x->begin(), j = y->begin(); i != x->end(); ++i, ++j) {
      if (x->is_object() && i.key() != j.key()) return false;
      pending.push_back({&*i, &*j});
    }
  }
  return true;
}

// The "name" property of a node template, unless it has none or a null one.
const Json* nameProperty(const NodeTemplate& nodeTemplate) {
  const Json* name = member(&nodeTemplate.Properties, "name");
  return name && !name->is_null() ? name : nullptr;
}

const Json* nameValue(const Json& nameProperty) {
  return member(asObject(&nameProperty), "_value");
}

bool smartMatch(const NodeTemplate& environment, const NodeTemplate& provided) {
  if (environment.Type != provided.Type) return false;
  const Json* environmentName = nameProperty(environment);
  const Json* providedName = nameProperty(provided);
  if (environmentName && providedName) {
    const Json* a = nameValue(*environmentName);
    const Json* b = nameValue(*providedName);
    if (!a || !b) return !a && !b;
    return sameValue(*a, *b);
  }
  return environment.Name == provided.Name;
}

enum class Outcome { Same, Differs, Group };

// Steps 1 to 3 of comparing one value: both `_value`s known and compared, or one side only;
// a group, which has `_value` on neither side, is left to the caller.
Outcome compareValue(const std::string& key, const Json* e, const Json* m, ResourceObject& entry) {
  const Json* ev = member(e, "_value");
  const Json* mv = member(m, "_value");
  if (ev && mv) {
    if (!checkableEnvKey(key) || text(*ev) == text(*mv)) return Outcome::Same;
    entry.Values.push_back({key, text(*mv), text(*ev)});
    return Outcome::Differs;
  }
  return ev || mv || !e ? Outcome::Same : Outcome::Group;
}

// Groups nest as deep as the documents do, so they are walked with a stack of their own: each
// walk compares the members of one group, each member into a child entry that is kept when it
// differs. The entry a walk fills is the caller's for the first and the current child of the
// walk before it for the others.
bool determineDiffsRecursively(const std::string& key, const Json* e, const Json* m,
                               ResourceObject& entry) {
  Outcome first = compareValue(key, e, m, entry);
  if (first != Outcome::Group) return first == Outcome::Differs;
  struct GroupWalk {
    std::string key;
    const Json* e;
    const Json* m;
    Json::const_iterator next;
    ResourceObject child;
    bool changed;
  };
  std::vector<GroupWalk> walks;
  walks.push_back({key, e, m, e->begin(), {}, false});
  auto filledBy = [&](size_t walk) -> ResourceObject& { return walk == 0 ? entry : walks[walk - 1].child; };
  while (true) {
    size_t depth = walks.size() - 1;
    GroupWalk& walk = walks.back();
    if (walk.next == walk.e->end()) {
      bool changed = walk.changed;
      walks.pop_back();
      if (walks.empty()) return changed;
      if (changed) {
        filledBy(depth - 1).Children.push_back(std::move(walks.back().child));
        walks.back().changed = true;
      }
      continue;
    }
    auto it = walk.next++;
    walk.child = {entry.Name, walk.key, false, {}, {}};
    const Json* memberE = asObject(&it.value());
    const Json* memberM = asObject(member(walk.m, it.key()));
    Outcome outcome = compareValue(it.key(), memberE, memberM, walk.child);
    if (outcome == Outcome::Differs) {
      filledBy(depth).Children.push_back(std::move(walk.child));
      walk.changed = true;
    } else if (outcome == Outcome::Group) {
      walks.push_back({it.key(), memberE, memberM, memberE->begin(), {}, false});
    }
  }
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

// Adds the `_value` of `object` under `key` to the entry's values, unless it is a secret; false
// when `object` has no `_value` (it is a group).
bool addOneSidedValue(const std::string& key, const Json* object, ResourceObject& entry, bool provided) {
  const Json* value = member(object, "_value");
  if (!value) return false;
  if (contains(kSecretKeys, key)) return true;
  std::string shown = text(*value);
  entry.Values.push_back({key, provided ? shown : "", provided ? "" : shown});
  return true;
}

// Groups are walked with a stack of their own, as in determineDiffsRecursively: each walk fills
// the child entry of one group and hands it, complete, to the entry the group belongs to.
void convertNodeTemplateToResourceObjectRecursively(const std::string& key, const Json* object,
                                                    ResourceObject& entry, bool provided) {
  if (addOneSidedValue(key, object, entry, provided)) return;
  struct GroupWalk {
    const Json* object;
    Json::const_iterator next;
    ResourceObject child;
  };
  auto walkOf = [&](const std::string& groupKey, const Json* group) {
    return GroupWalk{group, group ? group->begin() : Json::const_iterator(), {entry.Name, groupKey, true, {}, {}}};
  };
  std::vector<GroupWalk> walks;
  walks.push_back(walkOf(key, object));
  auto filledBy = [&](size_t walk) -> ResourceObject& { return walk == 0 ? entry : walks[walk - 1].child; };
  while (!walks.empty()) {
    size_t depth = walks.size() - 1;
    GroupWalk& walk = walks.back();
    if (!walk.object || walk.next == walk.object->end()) {
      ResourceObject done = std::move(walk.child);
      walks.pop_back();
      filledBy(depth).Children.push_back(std::move(done));
      continue;
    }
    auto it = walk.next++;
    const Json* memberObject = asObject(&it.value());
    if (!addOneSidedValue(it.key(), memberObject, walk.child, provided))
      walks.push_back(walkOf(it.key(), memberObject));
  }
}

ResourceObject convertNodeTemplateToResourceObject(const NodeTemplate& nodeTemplate,
                                                   bool provided) {
  ResourceObject entry{nodeTemplate.Name, nodeTemplate.Type, true, {}, {}};
  for (auto it = nodeTemplate.Properties.begin(); it != nodeTemplate.Properties.end(); ++it)
    convertNodeTemplateToResourceObjectRecursively(it.key(), asObject(&it.value()), entry,
                                                   provided);
  return entry;
}

// ---- finding counterparts ----

// The shortest text that reads back as `number`; -0 and 0, which compare equal, both as "0".
std::string numberText(double number) {
  std::array<char, 32> text;
  char* end = std::to_chars(text.data(), text.data() + text.size(), number == 0 ? 0.0 : number).ptr;
  return {text.data(), end};
}

// A text for a number inside a container, shared by every number that sameValue calls equal to
// it. nlohmann compares a signed with an unsigned integer by their 64 bits and an integer with a
// float through the float, so a number goes by the double nearest to its 64 bits read as unsigned
// (a whole negative float by the bits of the integer it equals). Equal numbers share that double,
// except that a float of 2^53 or more in size stands for several integers whose bits may round
// apart: the numbers whose double lies from 2^63 to 2^64 - 2^53 (the integers up to -2^53 among
// them), of no use in names, share one text.
std::string numberInContainerText(const Json& number) {
  double asUnsigned = number.get<double>();
  if (!number.is_number_float()) {
    asUnsigned = static_cast<double>(number.get<std::uint64_t>());
  } else if (asUnsigned < 0 && asUnsigned >= -0x1p63 && asUnsigned == std::trunc(asUnsigned)) {
    asUnsigned =
        static_cast<double>(static_cast<std::uint64_t>(static_cast<std::int64_t>(asUnsigned)));
  }
  if (asUnsigned >= 0x1p63 && asUnsigned <= 0x1p64 - 0x1p53) return "~";
  return numberText(asUnsigned);
}

// The JSON text of `value` with the numbers inside containers written by numberInContainerText.
std::string comparableText(const Json& value) {
  if (!value.is_structured()) return core::json::Dump(value);
  std::string text;
  core::json::DumpWith(text, value, [](std::string& out, const Json& member) {
    out += member.is_number() ? numberInContainerText(member) : core::json::Dump(member);
  });
  return text;
}

// Texts for the `_value` of a name property such that any two values that sameValue calls equal
// share one: numbers by their value as a double, as nlohmann compares numbers of different kinds,
// other values by their comparable text, and no value by "". nlohmann compares a signed with an
// unsigned integer through the signed type, so integers that are negative in 64 bits also go by
// those bits. A container has one text only, since texts for each choice of its numbers' texts
// would multiply.
std::vector<std::string> valueTexts(const Json* value) {
  if (!value) return {""};
  if (!value->is_number()) return {comparableText(*value)};
  std::vector<std::string> texts{numberText(value->get<double>())};
  if (value->is_number_integer() && value->get<std::int64_t>() < 0)
    texts.push_back("bits " + std::to_string(value->get<std::int64_t>()));
  return texts;
}

// What the environment node templates in one bucket have in common besides their type.
enum class Shared { NameValue, NameWithoutNameProperty, Name };

struct BucketKey {
  std::string type;
  Shared shared;
  std::string text;
  auto operator<=>(const BucketKey&) const = default;
};

// The buckets of the value of a name property, one for each of its texts.
std::vector<BucketKey> nameValueBuckets(const std::string& type, const Json& nameProperty) {
  std::vector<BucketKey> keys;
  for (std::string& text : valueTexts(nameValue(nameProperty)))
    keys.push_back({type, Shared::NameValue, std::move(text)});
  return keys;
}

// The buckets an environment node template is filed in: by the value of its name property, or by
// its name when it has no name property; and by its name for provided node templates that have
// none.
std::vector<BucketKey> filedUnder(const NodeTemplate& environment) {
  const Json* name = nameProperty(environment);
  std::vector<BucketKey> keys =
      name ? nameValueBuckets(environment.Type, *name)
           : std::vector<BucketKey>{
                 {environment.Type, Shared::NameWithoutNameProperty, environment.Name}};
  keys.push_back({environment.Type, Shared::Name, environment.Name});
  return keys;
}

// The buckets that hold every environment node template that smartMatch pairs with `provided`.
std::vector<BucketKey> soughtUnder(const NodeTemplate& provided) {
  const Json* name = nameProperty(provided);
  if (!name) return {{provided.Type, Shared::Name, provided.Name}};
  std::vector<BucketKey> keys = nameValueBuckets(provided.Type, *name);
  keys.push_back({provided.Type, Shared::NameWithoutNameProperty, provided.Name});
  return keys;
}

// The environment node templates not yet paired, filed in buckets so that a counterpart is sought
// among a few candidates rather than among all of them. smartMatch makes the final decision, so
// a bucket may hold node templates that it does not pair.
class Counterparts {
 public:
  explicit Counterparts(NodeTemplates& environment) : environment_(environment) {
    for (auto entry = environment.begin(); entry != environment.end(); ++entry)
      for (BucketKey& key : filedUnder(entry->second)) buckets_[std::move(key)].insert(entry);
  }

  // The environment node template under `key`, or else the first in key order that smartMatch
  // pairs with `provided`; end() when there is none.
  NodeTemplates::iterator Find(const std::string& key, const NodeTemplate& provided) const {
    auto same = environment_.find(key);
    if (same != environment_.end()) return same;
    auto first = environment_.end();
    for (const BucketKey& bucketKey : soughtUnder(provided)) {
      auto bucket = buckets_.find(bucketKey);
      if (bucket == buckets_.end()) continue;
      auto match = std::find_if(bucket->second.begin(), bucket->second.end(),
                                [&](auto entry) { return smartMatch(entry->second, provided); });
      if (match != bucket->second.end() &&
          (first == environment_.end() || (*match)->first < first->first))
        first = *match;
    }
    return first;
  }

  // Takes a paired node template out of the environment.
  void Erase(NodeTemplates::iterator entry) {
    for (const BucketKey& key : filedUnder(entry->second)) buckets_.at(key).erase(entry);
    environment_.erase(entry);
  }

 private:
  struct ByKey {
    bool operator()(NodeTemplates::iterator a, NodeTemplates::iterator b) const {
      return a->first < b->first;
    }
  };

  NodeTemplates& environment_;
  std::map<BucketKey, std::set<NodeTemplates::iterator, ByKey>> buckets_;
};

std::vector<ResourceObject> compare(NodeTemplates& environment, const NodeTemplates& provided) {
  std::vector<ResourceObject> report;
  Counterparts counterparts(environment);
  for (const auto& [key, nodeTemplate] : provided) {
    if (!isComparible(nodeTemplate.Type)) continue;
    auto counterpart = counterparts.Find(key, nodeTemplate);
    if (counterpart != environment.end()) {
      ResourceObject entry;
      if (determineDiff(counterpart->second, nodeTemplate, entry))
        report.push_back(std::move(entry));
      counterparts.Erase(counterpart);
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

core::json::Value encode(const Value& value) {
  return {{"key", value.Key},
          {"providedValue", value.ProvidedValue},
          {"existingValue", value.ExistingValue}};
}

// An entry with its values; its children are written by encodeReport.
core::json::Value encode(const ResourceObject& entry) {
  core::json::Value object = core::json::Value::object();
  object["name"] = entry.Name;
  object["type"] = entry.Type;
  object["isNew"] = entry.IsNew;
  object["children"] = nullptr;
  object["values"] = nullptr;
  for (const Value& value : entry.Values) object["values"].push_back(encode(value));
  return object;
}

// The list and the children of every entry in it, level after level without recursion; an
// empty list is null.
core::json::Value encodeReport(const std::vector<ResourceObject>& report) {
  core::json::Value result;
  std::vector<std::pair<const std::vector<ResourceObject>*, core::json::Value*>> pending{{&report, &result}};
  while (!pending.empty()) {
    auto [entries, list] = pending.back();
    pending.pop_back();
    if (entries->empty()) continue;
    for (const ResourceObject& entry : *entries) list->push_back(encode(entry));
    for (size_t i = 0; i < entries->size(); ++i)
      pending.push_back({&(*entries)[i].Children, &(*list)[i]["children"]});
  }
  return result;
}

// How many arrays and objects deep `value` nests.
size_t nestingDepth(const core::json::Value& value) {
  size_t deepest = 0;
  std::vector<std::pair<const core::json::Value*, size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    auto [current, depth] = pending.back();
    pending.pop_back();
    if (!current->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const core::json::Value& member : *current) pending.push_back({&member, depth + 1});
  }
  return deepest;
}

}  // namespace

ResourceObjectList::~ResourceObjectList() {
  std::vector<ResourceObject> pending;
  for (ResourceObject& entry : *this) pending.push_back(std::move(entry));
  while (!pending.empty()) {
    ResourceObject last = std::move(pending.back());
    pending.pop_back();
    for (ResourceObject& child : last.Children) pending.push_back(std::move(child));
  }
}

void MergeInto(NodeTemplates& destination, NodeTemplates source) {
  for (auto& [key, nodeTemplate] : source) {
    auto found = destination.find(key);
    if (found == destination.end()) {
      destination.emplace(key, std::move(nodeTemplate));
    } else if (found->second.Properties.is_object()) {
      fillObject(found->second.Properties, nodeTemplate.Properties);
    }
  }
}

std::string WriteReport(const std::vector<ResourceObject>& report) {
  return core::json::Dump(encodeReport(report));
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
  MergeInto(environment, std::move(blueprint));

  NodeTemplates provided;
  if (error = decodeNodeTemplates(model, {"data", "nodeTemplates"}, provided); !error.empty())
    return {"", error};

  // Each group of properties adds two levels to the report, so that a model may be read whole and
  // still give a report deeper than the reader takes back.
  core::json::Value report = encodeReport(compare(environment, provided));
  if (size_t depth = nestingDepth(report); depth > core::json::kMaxDepth) {
    return {"", "the drift report would nest " + std::to_string(depth) +
                    " levels deep; JSON documents may nest " +
                    std::to_string(core::json::kMaxDepth) + " levels at most"};
  }
  return {core::json::Dump(report), ""};
}

}  // namespace drift
