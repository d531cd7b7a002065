/*
 * Reads the platform model JSON into node templates whose properties stay raw, decodes product,
 * domain or server properties on demand, and writes the output model as compact JSON or as a plain
 * text dump. Decoding goes through core::json::Decoder, which keeps its first error. Decoded pairs
 * the partly decoded record with that error. The Load wrappers turn a non-empty error into a
 * printed message and core::Exit{255}, except LoadServer. One table of patch keys and member
 * pointers drives decoding, encoding and dumping alike, so the five-key SPARC record is applied
 * the same way in all three.
 */
#include "apply/model/model.h"

#include <span>
#include <unordered_set>

#include "core/console.h"
#include "core/exit.h"
#include "core/files.h"

namespace model {

using core::json::Decoder;
using core::json::Value;

namespace {

// The keys of a patch record in record order; the SPARC edition knows only the first five.
struct PatchField {
  const char* key;
  VObj Patch::*member;
};
// Order matters: it is the order of encoding and of the text dump, and the SPARC edition takes the
// first five entries.
constexpr PatchField kPatchFields[] = {
    {"vorqId", &Patch::ID},
    {"file", &Patch::File},
    {"description", &Patch::Description},
    {"prereqPatchIds", &Patch::PreReqPatchIds},
    {"ensure", &Patch::Ensure},
    {"clearTmp", &Patch::ClearTmp},
    {"clearCache", &Patch::ClearCache},
    {"subPath", &Patch::SubPath},
    {"isSpb", &Patch::IsSpb},
    {"updateOpatch", &Patch::UpdateOpatch},
};

std::span<const PatchField> patchFields(Edition edition) {
  return edition == Edition::Sparc ? std::span(kPatchFields).first(5) : std::span(kPatchFields);
}

void decodePatch(Decoder& decoder, const Value& object, Patch& patch, Edition edition) {
  // A null patch element stays empty; one that is not an object records an error and is skipped.
  if (object.is_null() || !decoder.ExpectObject(object, "patch")) return;
  for (const PatchField& field : patchFields(edition))
    DecodeVObj(decoder, object, field.key, patch.*field.member);
}

// The properties are moved out of the document, which is read once: a copy would cost time and,
// for a deeply nested value, stack.
void decodeNodeTemplate(Decoder& decoder, Value& object, InputNodeTemplate& nodeTemplate) {
  if (object.is_null() || !decoder.ExpectObject(object, "nodeTemplates")) return;
  decoder.String(object, "id", nodeTemplate.ID);
  decoder.String(object, "name", nodeTemplate.Name);
  decoder.String(object, "type", nodeTemplate.Type);
  // A properties value of null is kept, so it later decodes to an empty record. Only a missing key
  // leaves std::nullopt, which fails when decoded.
  if (Value* properties = Decoder::FindIncludingNull(object, "properties"))
    nodeTemplate.Properties = std::move(*properties);
  // These must be objects when present, but their contents are never read.
  for (const char* emptyRecord : {"requirements", "capabilities"}) {
    if (const Value* member = Decoder::Find(object, emptyRecord)) decoder.ExpectObject(*member, emptyRecord);
  }
}

// Decodes a properties text with `decode`; an absent text is an error, null an empty record.
template <class Record, class DecodeFields>
Decoded<Record> decodeRaw(const RawJSON& raw, const char* recordName, DecodeFields decodeFields) {
  Decoded<Record> result;
  // Absent properties, as PropertiesOf returns for an unknown ID, get this fixed message.
  if (!raw) {
    result.error = "unexpected end of JSON input";
    return result;
  }
  // JSON null yields an empty record and no error.
  if (raw->is_null()) return result;
  Decoder decoder;
  if (decoder.ExpectObject(*raw, recordName)) decodeFields(decoder, *raw, result.record);
  result.error = decoder.Error();
  return result;
}

template <class Record>
Record recordOrExit(const Decoded<Record>& decoded, const std::string& nodeTemplateID) {
  // On error the partly decoded record is dropped: two lines are printed and the process ends with
  // 255.
  if (decoded.error.empty()) return decoded.record;
  core::Print("There was a problem parsing the product properties from node template " + nodeTemplateID + "\n");
  core::Print(decoded.error + "\n");
  throw core::Exit{255};
}

Value encodeVObj(const VObj& value) {
  Value object = Value::object();
  object["_value"] = value.Value;
  return object;
}

Value encodePatch(const Patch& patch, Edition edition) {
  Value object = Value::object();
  for (const PatchField& field : patchFields(edition)) object[field.key] = encodeVObj(patch.*field.member);
  return object;
}

// Wraps a value in braces: "d" gives "{d}", an empty value gives "{}".
std::string braces(const VObj& value) { return "{" + value.Value + "}"; }

// In the full edition a patch dumps as ten brace groups, e.g. {{} {} {d} {} {present} {} {} {} {}
// {}}; in the SPARC edition only the first five.
std::string dumpPatch(const Patch& patch, Edition edition) {
  std::string fields;
  for (const PatchField& field : patchFields(edition))
    fields += (fields.empty() ? "" : " ") + braces(patch.*field.member);
  return "{" + fields + "}";
}

std::string dumpProduct(const Product& product, Edition edition) {
  std::string patches;
  for (const Patch& patch : product.Patches)
    patches += (patches.empty() ? "" : " ") + dumpPatch(patch, edition);
  return "{" + braces(product.Home) + " " + braces(product.Version) + " [" + patches + "]}";
}

}  // namespace

VersionClass ClassOfVersion(const std::string& version) {
  // Prefix match including the dot: "12.2.1.3.0" is Twelve, while "12" or "1.2" is None.
  if (version.starts_with("12.")) return VersionClass::Twelve;
  if (version.starts_with("11.")) return VersionClass::Eleven;
  return VersionClass::None;
}

bool IsPatchedProduct(const InputNodeTemplate& nodeTemplate) {
  static const std::unordered_set<std::string> skippedIds = {
      "zqj.def.Product-rcu", "zqj.def.Product-java", "zqj.def.Product-oag", "zqj.def.Product-oag-slave",
      "zqj.def.Product-oag-analytics"};
  static const std::unordered_set<std::string> skippedNames = {"maven", "ant", "oag", "oag-slave", "oag-analytics"};
  // The type must match exactly, and the ID and the name are each checked against their own list.
  return nodeTemplate.Type == "zqj.def.Product" && !skippedIds.contains(nodeTemplate.ID) &&
         !skippedNames.contains(nodeTemplate.Name);
}

void DecodeVObj(Decoder& decoder, const Value& object, std::string_view key, VObj& out) {
  // An absent key leaves out unchanged. A non-object member records an error, while a null one, as
  // the tests show, passes without error and sets nothing. A number in _value fails inside String.
  const Value* member = Decoder::Find(object, key);
  if (!member || !decoder.ExpectObject(*member, key)) return;
  decoder.String(*member, "_value", out.Value);
}

Decoded<Model> DecodePlatformModel(std::string_view text) {
  Decoded<Model> result;
  Value document;
  try {
    // Syntax errors and nesting past the parser's limit end here, with the parser's message and an
    // empty model.
    document = core::json::Parse(text);
  } catch (const core::json::ParseError& e) {
    result.error = e.what();
    return result;
  }
  // A JSON null document is an empty model with no error.
  if (document.is_null()) return result;
  Decoder decoder;
  if (decoder.ExpectObject(document, "Model")) {
    Value* data = Decoder::Find(document, "data");
    if (data && decoder.ExpectObject(*data, "data")) {
      Value* nodeTemplates = Decoder::Find(*data, "nodeTemplates");
      if (nodeTemplates && decoder.ExpectObject(*nodeTemplates, "nodeTemplates")) {
        // Each entry is stored under its key in the document, not under its id field. The loop
        // goes on past a bad entry, and the result carries the decoder's first error.
        for (auto it = nodeTemplates->begin(); it != nodeTemplates->end(); ++it) {
          InputNodeTemplate nodeTemplate;
          decodeNodeTemplate(decoder, it.value(), nodeTemplate);
          result.record.Data.NodeTemplates[it.key()] = std::move(nodeTemplate);
        }
      }
    }
  }
  result.error = decoder.Error();
  return result;
}

Decoded<Product> LoadProductFromRawJSON(const RawJSON& productRaw, Edition edition) {
  return decodeRaw<Product>(productRaw, "Product", [edition](Decoder& decoder, const Value& object, Product& product) {
    DecodeVObj(decoder, object, "home", product.Home);
    DecodeVObj(decoder, object, "version", product.Version);
    // Every patch element is decoded with the same decoder, so an error in any patch becomes the
    // product's error.
    decoder.List(object, "patch", product.Patches,
                 [&](const Value& element, Patch& patch) { decodePatch(decoder, element, patch, edition); });
  });
}

Decoded<Domain> LoadDomainFromRawJSON(const RawJSON& domainRaw) {
  return decodeRaw<Domain>(domainRaw, "Domain", [](Decoder& decoder, const Value& object, Domain& domain) {
    DecodeVObj(decoder, object, "domainAserverHome", domain.DomainAserverHome);
    DecodeVObj(decoder, object, "domainMserverHome", domain.DomainMserverHome);
  });
}

Decoded<Server> LoadServerFromRawJSON(const RawJSON& serverRaw) {
  return decodeRaw<Server>(serverRaw, "Server", [](Decoder& decoder, const Value& object, Server& server) {
    DecodeVObj(decoder, object, "name", server.Name);
  });
}

const RawJSON& PropertiesOf(const Model& input, const std::string& nodeTemplateID) {
  // A static empty value, so that a reference can still be returned for an unknown ID.
  static const RawJSON absent;
  auto found = input.Data.NodeTemplates.find(nodeTemplateID);
  return found == input.Data.NodeTemplates.end() ? absent : found->second.Properties;
}

Model LoadPlatformModelFromFile(const std::string& file) {
  std::string text, error;
  if (!core::ReadFile(file, text, error)) {
    core::Print("Error reading file: " + error);
    throw core::Exit{255};
  }
  Decoded<Model> decoded = DecodePlatformModel(text);
  if (!decoded.error.empty()) {
    core::Print("This was a problem parsing the platform model\n" + decoded.error + "\n");
    throw core::Exit{255};
  }
  return std::move(decoded.record);
}

Product LoadProduct(const Model& input, const std::string& nodeTemplateID, Edition edition) {
  return recordOrExit(LoadProductFromRawJSON(PropertiesOf(input, nodeTemplateID), edition), nodeTemplateID);
}

Domain LoadDomain(const Model& input, const std::string& nodeTemplateID) {
  return recordOrExit(LoadDomainFromRawJSON(PropertiesOf(input, nodeTemplateID)), nodeTemplateID);
}

Server LoadServer(const Model& input, const std::string& nodeTemplateID) {
  // An error only prints an empty line; the partly decoded record is returned.
  Decoded<Server> decoded = LoadServerFromRawJSON(PropertiesOf(input, nodeTemplateID));
  if (!decoded.error.empty()) core::Print("\n");
  return decoded.record;
}

Value EncodeProduct(const Product& product, Edition edition) {
  Value object = Value::object();
  object["home"] = encodeVObj(product.Home);
  object["version"] = encodeVObj(product.Version);
  // Starts as null, so a product with no patches writes "patch":null. As the tests show, the first
  // push_back makes it an array.
  object["patch"] = nullptr;
  for (const Patch& patch : product.Patches) object["patch"].push_back(encodePatch(patch, edition));
  return object;
}

std::string Encode(const OutputModel& model, Edition edition) {
  Value nodeTemplates = Value::object();
  // std::map iterates in sorted key order, so the output lists node templates sorted by key.
  for (const auto& [key, nodeTemplate] : model.Data.NodeTemplates) {
    Value entry = Value::object();
    entry["id"] = nodeTemplate.ID;
    entry["name"] = nodeTemplate.Name;
    entry["type"] = nodeTemplate.Type;
    entry["properties"] = EncodeProduct(nodeTemplate.Properties, edition);
    // Requirements and capabilities are always written empty, whatever the input held.
    entry["requirements"] = Value::object();
    entry["capabilities"] = Value::object();
    nodeTemplates[key] = std::move(entry);
  }
  Value document = Value::object();
  document["data"]["nodeTemplates"] = std::move(nodeTemplates);
  return core::json::Dump(document);
}

void WriteToFile(const OutputModel& model, const std::string& file, bool verbose, Edition edition) {
  std::string text = Encode(model, edition);
  // The text is printed before the write, so it shows even when the write then fails.
  if (verbose) core::Print(text + "\n");
  std::string error;
  if (!core::WriteFileAtomic(file, text, error)) {
    // The error text follows the file name directly, with no separator.
    core::Print("This was a problem writing to file " + file + error + "\n");
    throw core::Exit{255};
  }
}

std::string DumpText(const OutputModel& model, Edition edition) {
  std::string entries;
  for (const auto& [key, t] : model.Data.NodeTemplates) {
    if (!entries.empty()) entries += " ";
    // Each entry reads key:{id name type product {} {}}, the last two standing for the empty
    // requirements and capabilities.
    entries += key + ":{" + t.ID + " " + t.Name + " " + t.Type + " " + dumpProduct(t.Properties, edition) + " {} {}}";
  }
  return "&{{map[" + entries + "]}}";
}

}  // namespace model
