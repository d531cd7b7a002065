#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"

// The platform model read from fc.json and the output model written to output.json.
namespace model {

// Every scalar property is an object {"_value": "<text>"}.
struct VObj {
  std::string Value;
  bool operator==(const VObj&) const = default;
};

struct Patch {
  VObj ID;              // vorqId
  VObj File;            // file
  VObj Description;     // description
  VObj PreReqPatchIds;  // prereqPatchIds: ids joined by ","
  VObj Ensure;          // ensure: "present" (or empty), "absent", "reapplied"
  VObj ClearTmp;        // clearTmp
  VObj ClearCache;      // clearCache
  VObj SubPath;         // subPath
  VObj IsSpb;           // isSpb
  VObj UpdateOpatch;    // updateOpatch
  bool operator==(const Patch&) const = default;
};

struct Product {
  VObj Home;
  VObj Version;
  std::vector<Patch> Patches;  // patch
  bool operator==(const Product&) const = default;
};

struct Domain {
  VObj DomainAserverHome;
  VObj DomainMserverHome;
  bool operator==(const Domain&) const = default;
};

struct Server {
  VObj Name;
};

// Properties stay undecoded until a loader needs them: absent is std::nullopt, which does not
// decode, while a JSON null decodes to an empty record.
using RawJSON = std::optional<core::json::Value>;

struct InputNodeTemplate {
  std::string ID;
  std::string Name;
  std::string Type;
  RawJSON Properties;
};

struct InputData {
  std::map<std::string, InputNodeTemplate> NodeTemplates;
};

struct Model {
  InputData Data;
};

struct OutputNodeTemplate {
  std::string ID;
  std::string Name;
  std::string Type;
  Product Properties;
};

struct OutputData {
  std::map<std::string, OutputNodeTemplate> NodeTemplates;
};

struct OutputModel {
  OutputData Data;
};

// Which patch keys are read and written: the SPARC edition's record has only the first five
// (vorqId, file, description, prereqPatchIds, ensure); its other fields stay empty, and the keys
// of the others in fc.json are ignored like any unknown key.
enum class Edition { Full, Sparc };

// The runsheet builders' classes of Fusion Middleware versions: a 12 home has one inventory for
// all products, an 11 home one per product home, and any other version is not patched.
enum class VersionClass { Twelve, Eleven, None };
VersionClass ClassOfVersion(const std::string& version);

// Whether the runsheet builders examine a node template: a product ("zqj.def.Product"), except
// those that are not patched through OPatch or Smart Update (rcu, java, oag, maven, ant...).
bool IsPatchedProduct(const InputNodeTemplate& nodeTemplate);

// A record decoded as far as possible, with the decoder's first error ("" when none).
template <class Record>
struct Decoded {
  Record record;
  std::string error;
};

// Decoding without side effects; the loaders below add the messages and the exit.
Decoded<Model> DecodePlatformModel(std::string_view text);
Decoded<Product> LoadProductFromRawJSON(const RawJSON& productRaw, Edition edition = Edition::Full);
Decoded<Domain> LoadDomainFromRawJSON(const RawJSON& domainRaw);
Decoded<Server> LoadServerFromRawJSON(const RawJSON& serverRaw);

// Decoding one patch record of a properties object; shared with the smaller record of the
// SPARC edition, which reads the same keys.
void DecodeVObj(core::json::Decoder& decoder, const core::json::Value& object, std::string_view key,
                VObj& out);

// The properties of a node template by key; absent when there is no such node template.
const RawJSON& PropertiesOf(const Model& input, const std::string& nodeTemplateID);

// These end the process with status 255 after printing the message of the failure.
Model LoadPlatformModelFromFile(const std::string& file);
Product LoadProduct(const Model& input, const std::string& nodeTemplateID,
                    Edition edition = Edition::Full);
Domain LoadDomain(const Model& input, const std::string& nodeTemplateID);
// Never ends the process: a missing or undecodable server prints an empty line and is empty.
Server LoadServer(const Model& input, const std::string& nodeTemplateID);

// Compact JSON of the output model, fields in record order, map keys sorted.
std::string Encode(const OutputModel& model, Edition edition = Edition::Full);
core::json::Value EncodeProduct(const Product& product, Edition edition = Edition::Full);
void WriteToFile(const OutputModel& model, const std::string& file, bool verbose,
                 Edition edition = Edition::Full);

// The plain nested text form of the output model written to the log ("&{{map[...]}}").
std::string DumpText(const OutputModel& model, Edition edition = Edition::Full);

}  // namespace model
