/*
 * Reads JSON text into the spec records and writes records back out as JSON. Read parses the text,
 * then per-record decode overloads fill fields through a Decoder; after a type error that Decoder
 * keeps going, and Read reports its collected error at the end. Encode builds one Value per record
 * in a fixed key order, leaving out certain empty strings and writing an absent list as null. An
 * infrastructure provider also keeps the object exactly as received. AppendToFirstRegion adds a
 * host to both the typed record and that raw object, so WriteForUpdate can send back fields the
 * records do not model.
 */
#include "introspection/vorqstudio/spec/spec.h"

#include <cctype>

namespace vorqstudio::spec {

using core::json::Decoder;
using core::json::Value;

namespace {

// Decoding: one overload of decode per record, filling it from an object as far as it goes.
// Declared first so that the generic helpers below see every overload.
void decode(Decoder& decoder, Value& object, NodeTemplate& out);
void decode(Decoder& decoder, Value& object, ServiceTemplate& out);
void decode(Decoder& decoder, Value& object, InitialVersion& out);
void decode(Decoder& decoder, Value& object, ModelInitialVersion& out);
void decode(Decoder& decoder, Value& object, KeyPair& out);
void decode(Decoder& decoder, Value& object, SSHConnectionCredential& out);
void decode(Decoder& decoder, Value& object, Host& out);
void decode(Decoder& decoder, Value& object, Region& out);
void decode(Decoder& decoder, Value& object, Workspace& out);
void decode(Decoder& decoder, Value& object, InfrastructureProvider& out);
void decode(Decoder& decoder, Value& object, Meta& out);

// Only id is read; any other member of the object is ignored.
void decode(Decoder& decoder, Value& object, Ref& out) {
  decoder.String(object, "id", out.ID);
}

// The server's versionNumber is stored in the ID field. Encode of a PlatformModel writes it back
// under versionNumber.
void decode(Decoder& decoder, Value& object, BlueprintVersion& out) {
  decoder.String(object, "versionNumber", out.ID);
}

// An absent key leaves out at its default. A non-boolean value records a type error and also
// leaves out unchanged.
void decodeBool(Decoder& decoder, Value& object, std::string_view key, bool& out) {
  const Value* member = Decoder::Find(object, key);
  if (!member) return;
  if (member->is_boolean()) {
    out = member->get<bool>();
  } else {
    decoder.TypeError(*member, key, "bool");
  }
}

// Only integers that fit in int64 are accepted. An unsigned value above INT64_MAX, such as
// 9223372036854775808, is reported as a type error instead of wrapping to a negative number, and a
// float such as 22.0 is rejected because it is not an integer.
void decodeInt(Decoder& decoder, Value& object, std::string_view key, std::int64_t& out) {
  const Value* member = Decoder::Find(object, key);
  if (!member) return;
  if (member->is_number_integer() &&
      !(member->is_number_unsigned() && member->get<std::uint64_t>() > INT64_MAX)) {
    out = member->get<std::int64_t>();
  } else {
    decoder.TypeError(*member, key, "int64");
  }
}

// A free tree is kept whole; nlohmann::json keeps object keys sorted for the writer. Its strings
// are moved out of the document, which is read only to be decoded.
void decodeFree(Value& object, std::string_view key, nlohmann::json& out) {
  // Any JSON type is taken, null included; only an absent key leaves out untouched.
  if (Value* member = Decoder::Find(object, key)) out = core::json::Take<nlohmann::json>(*member);
}

// Like decodeFree, but the value must be an object. Any other type records an error and leaves out
// unchanged.
void decodeFreeObject(Decoder& decoder, Value& object, std::string_view key,
                      nlohmann::json& out) {
  Value* member = Decoder::Find(object, key);
  if (member && decoder.ExpectObject(*member, key)) out = core::json::Take<nlohmann::json>(*member);
}

// An absent key leaves the record's defaults; a non-object value records an error and is not
// decoded.
template <class Record>
void decodeRecord(Decoder& decoder, Value& object, std::string_view key, Record& out) {
  Value* member = Decoder::Find(object, key);
  if (member && decoder.ExpectObject(*member, key)) decode(decoder, *member, out);
}

// An absent key leaves the optional empty, so absent and empty lists stay distinct when encoded
// again. A non-array value is an error and also leaves it empty.
template <class Record>
void decodeList(Decoder& decoder, Value& object, std::string_view key,
                std::optional<std::vector<Record>>& out) {
  Value* member = Decoder::Find(object, key);
  if (!member) return;
  if (!member->is_array()) {
    decoder.TypeError(*member, key, "array");
    return;
  }
  // The vector is engaged before the loop, so [] decodes to an engaged empty list.
  out.emplace();
  for (Value& element : *member) {
    out->emplace_back();
    // Every element gets a slot, even one that is not an object, so the indices keep matching the
    // array. Such a slot stays at its defaults and the error is recorded.
    if (decoder.ExpectObject(element, key)) decode(decoder, element, out->back());
  }
}

void decode(Decoder& decoder, Value& object, NodeTemplate& out) {
  decoder.String(object, "id", out.ID);
  decoder.String(object, "name", out.Name);
  decoder.String(object, "type", out.Type);
  decodeFreeObject(decoder, object, "properties", out.Properties);
  decodeFree(object, "requirements", out.Requirements);
  decodeFree(object, "capabilities", out.Capabilities);
}

void decode(Decoder& decoder, Value& object, ServiceTemplate& out) {
  Value* member = Decoder::Find(object, "nodeTemplates");
  if (!member || !decoder.ExpectObject(*member, "nodeTemplates")) return;
  out.NodeTemplates.emplace();
  for (auto it = member->begin(); it != member->end(); ++it) {
    // The entry is created under its key before its type is checked, so a non-object value still
    // leaves a default NodeTemplate in the map.
    NodeTemplate& nodeTemplate = (*out.NodeTemplates)[it.key()];
    if (decoder.ExpectObject(it.value(), "nodeTemplates"))
      decode(decoder, it.value(), nodeTemplate);
  }
}

void decode(Decoder& decoder, Value& object, InitialVersion& out) {
  decoder.String(object, "versionNumber", out.VersionNumber);
  decoder.String(object, "versionNotes", out.VersionNotes);
  decoder.String(object, "designState", out.DesignState);
  decodeRecord(decoder, object, "serviceTemplate", out.ServiceTemplate);
}

void decode(Decoder& decoder, Value& object, Blueprint& out) {
  decoder.String(object, "name", out.Name);
  decoder.String(object, "description", out.Description);
  decodeRecord(decoder, object, "initialVersion", out.InitialVersion);
}

void decode(Decoder& decoder, Value& object, ModelInitialVersion& out) {
  decoder.String(object, "versionNumber", out.VersionNumber);
  decoder.String(object, "versionNotes", out.VersionNotes);
  decoder.String(object, "designState", out.DesignState);
  decodeRecord(decoder, object, "blueprintVersion", out.Blueprint);
  decodeRecord(decoder, object, "serviceTemplate", out.ServiceTemplate);
}

void decode(Decoder& decoder, Value& object, PlatformModel& out) {
  decoder.String(object, "name", out.Name);
  decoder.String(object, "description", out.Description);
  decodeRecord(decoder, object, "initialVersion", out.ModelInitialVersion);
  decodeRecord(decoder, object, "environmentType", out.EnvironmentType);
  decodeRecord(decoder, object, "blueprint", out.Blueprint);
  decodeRecord(decoder, object, "infrastructureProviderSelection",
               out.InfrastructureProviderSelection);
}

void decode(Decoder& decoder, Value& object, KeyPair& out) {
  decoder.String(object, "type", out.Type);
  decoder.String(object, "id", out.ID);
  decoder.String(object, "privateKeyContent", out.PrivateKeyContent);
  decoder.String(object, "fingerprint", out.Fingerprint);
}

void decode(Decoder& decoder, Value& object, SSHConnectionCredential& out) {
  decoder.String(object, "userName", out.UserName);
  decoder.String(object, "type", out.Type);
  decoder.String(object, "password", out.Password);
  decoder.String(object, "id", out.ID);
  decodeRecord(decoder, object, "keyPair", out.KeyPair);
  decoder.String(object, "runAsUserName", out.RunAsUserName);
}

void decode(Decoder& decoder, Value& object, Host& out) {
  decodeRecord(decoder, object, "computeLogicalDefinition", out.ComputeLogicalDefinition);
  decodeRecord(decoder, object, "agentCredential", out.AgentCredential);
  decodeBool(decoder, object, "configureAgentCredential", out.ConfigureAgentCredential);
  decodeInt(decoder, object, "sshPort", out.SSHPort);
  decoder.String(object, "id", out.ID);
  decoder.String(object, "hostName", out.HostName);
  decodeList(decoder, object, "environments", out.Environments);
}

void decode(Decoder& decoder, Value& object, Region& out) {
  decoder.String(object, "id", out.ID);
  decoder.String(object, "name", out.Name);
  decodeList(decoder, object, "keyPairs", out.KeyPairs);
  decodeList(decoder, object, "sshConnectionCredentials", out.SSHConnectionCredentials);
  decodeList(decoder, object, "hosts", out.Hosts);
}

void decode(Decoder& decoder, Value& object, Workspace& out) {
  decoder.String(object, "id", out.ID);
  decoder.String(object, "name", out.Name);
  decoder.String(object, "description", out.Description);
  decoder.String(object, "status", out.Status);
}

void decode(Decoder& decoder, Value& object, InfrastructureProvider& out) {
  decoder.String(object, "id", out.ID);
  decoder.String(object, "name", out.Name);
  decoder.String(object, "type", out.Type);
  decodeList(decoder, object, "regions", out.Regions);
  decoder.String(object, "flavour", out.Flavour);
  decoder.String(object, "resourceType", out.ResourceType);
  decodeList(decoder, object, "workspaces", out.Workspaces);
  // Taken whole rather than copied: the document is read only to be decoded, and a copy of an
  // object nested deep would cost stack in proportion.
  out.Received = std::move(object);
}

void decode(Decoder& decoder, Value& object, Meta& out) {
  decoder.String(object, "status", out.Status);
  decoder.String(object, "code", out.Code);
  decoder.String(object, "timeStamp", out.TimeStamp);
}

void decode(Decoder& decoder, Value& object, InfraStructureProviderPayload& out) {
  decodeList(decoder, object, "data", out.Data);
  decodeRecord(decoder, object, "meta", out.Meta);
}

// Encoding helpers.

void putUnlessEmpty(Value& out, const char* key, const std::string& text) {
  // An empty string leaves the key out entirely instead of writing "".
  if (!text.empty()) out[key] = text;
}

template <class Record>
Value encodeList(const std::optional<std::vector<Record>>& list) {
  // An absent list is written as null and a present empty one as [], which mirrors how decodeList
  // reads them.
  if (!list) return nullptr;
  Value out = Value::array();
  for (const Record& record : *list) out.push_back(Encode(record));
  return out;
}

Value encode(const ServiceTemplate& record) {
  Value out = Value::object();
  // A service template without a map writes nodeTemplates as null instead of an empty object.
  if (!record.NodeTemplates) {
    out["nodeTemplates"] = nullptr;
    return out;
  }
  Value nodeTemplates = Value::object();
  for (const auto& [key, nodeTemplate] : *record.NodeTemplates)
    nodeTemplates[key] = Encode(nodeTemplate);
  out["nodeTemplates"] = std::move(nodeTemplates);
  return out;
}

// The first member of `object` whose key matches `key` as the reader would match it.
Value* findMember(Value& object, std::string_view key) {
  // Find returns a const pointer, but object is non-const here, so casting the const away and
  // writing through the pointer is allowed.
  return const_cast<Value*>(Decoder::Find(object, key));
}

// The list under `key`, made an empty list when it is absent or null.
Value& listMember(Value& object, const char* key) {
  Value* member = findMember(object, key);
  // An existing array is returned as it is, entries kept. A member present with any other type is
  // overwritten with an empty array where it stands, and an absent one is added under key.
  if (member && member->is_array()) return *member;
  if (!member) member = &object[key];
  *member = Value::array();
  return *member;
}

}  // namespace

// Read reports a parse failure through the exception's text and returns false. A top-level null
// succeeds and leaves the record at its defaults, while any other top level that is not an object
// is a type error. error is set on success too, to whatever the decoder holds.
template <class Record>
bool Read(std::string_view text, Record& record, std::string& error) {
  Value document;
  try {
    document = core::json::Parse(text);
  } catch (const core::json::ParseError& e) {
    error = e.what();
    return false;
  }
  Decoder decoder;
  if (!document.is_null() && decoder.ExpectObject(document, "document")) {
    decode(decoder, document, record);
  }
  error = decoder.Error();
  return decoder.Ok();
}

// The template is defined in this file, so only these record types can be read from other files.
template bool Read(std::string_view, NodeTemplate&, std::string&);
template bool Read(std::string_view, Blueprint&, std::string&);
template bool Read(std::string_view, PlatformModel&, std::string&);
template bool Read(std::string_view, KeyPair&, std::string&);
template bool Read(std::string_view, SSHConnectionCredential&, std::string&);
template bool Read(std::string_view, Host&, std::string&);
template bool Read(std::string_view, Region&, std::string&);
template bool Read(std::string_view, Workspace&, std::string&);
template bool Read(std::string_view, InfrastructureProvider&, std::string&);
template bool Read(std::string_view, InfraStructureProviderPayload&, std::string&);

Value Encode(const Ref& record) { return Value{{"id", record.ID}}; }

// id is left out when empty; the three free trees are copied into the output.
Value Encode(const NodeTemplate& record) {
  Value out = Value::object();
  putUnlessEmpty(out, "id", record.ID);
  out["name"] = record.Name;
  out["type"] = record.Type;
  out["properties"] = core::json::Copy<Value>(record.Properties);
  out["requirements"] = core::json::Copy<Value>(record.Requirements);
  out["capabilities"] = core::json::Copy<Value>(record.Capabilities);
  return out;
}

Value Encode(const Blueprint& record) {
  const InitialVersion& version = record.InitialVersion;
  Value initialVersion = Value::object();
  initialVersion["versionNumber"] = version.VersionNumber;
  initialVersion["versionNotes"] = version.VersionNotes;
  initialVersion["designState"] = version.DesignState;
  initialVersion["serviceTemplate"] = encode(version.ServiceTemplate);
  Value out = Value::object();
  out["name"] = record.Name;
  out["description"] = record.Description;
  out["initialVersion"] = std::move(initialVersion);
  return out;
}

Value Encode(const PlatformModel& record) {
  const ModelInitialVersion& version = record.ModelInitialVersion;
  Value initialVersion = Value::object();
  initialVersion["versionNumber"] = version.VersionNumber;
  initialVersion["versionNotes"] = version.VersionNotes;
  initialVersion["designState"] = version.DesignState;
  // The blueprint version's ID goes back under versionNumber, the key its decode read it from.
  initialVersion["blueprintVersion"] = Value{{"versionNumber", version.Blueprint.ID}};
  initialVersion["serviceTemplate"] = encode(version.ServiceTemplate);
  Value out = Value::object();
  out["name"] = record.Name;
  out["description"] = record.Description;
  out["initialVersion"] = std::move(initialVersion);
  out["environmentType"] = Encode(record.EnvironmentType);
  out["blueprint"] = Encode(record.Blueprint);
  out["infrastructureProviderSelection"] = Encode(record.InfrastructureProviderSelection);
  return out;
}

Value Encode(const KeyPair& record) {
  Value out = Value::object();
  out["type"] = record.Type;
  out["id"] = record.ID;
  out["privateKeyContent"] = record.PrivateKeyContent;
  out["fingerprint"] = record.Fingerprint;
  return out;
}

// password and runAsUserName are left out when empty. keyPair is always written, so an empty one
// appears as "keyPair":{"id":""} in the registration bodies.
Value Encode(const SSHConnectionCredential& record) {
  Value out = Value::object();
  out["userName"] = record.UserName;
  out["type"] = record.Type;
  putUnlessEmpty(out, "password", record.Password);
  out["id"] = record.ID;
  out["keyPair"] = Encode(record.KeyPair);
  putUnlessEmpty(out, "runAsUserName", record.RunAsUserName);
  return out;
}

Value Encode(const Host& record) {
  Value out = Value::object();
  out["computeLogicalDefinition"] = Encode(record.ComputeLogicalDefinition);
  out["agentCredential"] = Encode(record.AgentCredential);
  out["configureAgentCredential"] = record.ConfigureAgentCredential;
  out["sshPort"] = record.SSHPort;
  out["id"] = record.ID;
  out["hostName"] = record.HostName;
  out["environments"] = encodeList(record.Environments);
  return out;
}

Value Encode(const Region& record) {
  Value out = Value::object();
  putUnlessEmpty(out, "id", record.ID);
  out["name"] = record.Name;
  out["keyPairs"] = encodeList(record.KeyPairs);
  out["sshConnectionCredentials"] = encodeList(record.SSHConnectionCredentials);
  out["hosts"] = encodeList(record.Hosts);
  return out;
}

Value Encode(const Workspace& record) {
  Value out = Value::object();
  out["id"] = record.ID;
  out["name"] = record.Name;
  out["description"] = record.Description;
  out["status"] = record.Status;
  return out;
}

Value Encode(const InfrastructureProvider& record) {
  Value out = Value::object();
  out["id"] = record.ID;
  out["name"] = record.Name;
  out["type"] = record.Type;
  out["regions"] = encodeList(record.Regions);
  out["flavour"] = record.Flavour;
  out["resourceType"] = record.ResourceType;
  out["workspaces"] = encodeList(record.Workspaces);
  return out;
}

Value Encode(const InfraStructureProviderPayload& record) {
  Value meta = Value::object();
  meta["status"] = record.Meta.Status;
  meta["code"] = record.Meta.Code;
  meta["timeStamp"] = record.Meta.TimeStamp;
  Value out = Value::object();
  out["data"] = encodeList(record.Data);
  out["meta"] = std::move(meta);
  return out;
}

// Returns false and changes nothing when the provider has no region. The caller filters out
// duplicates; this function does not check for them. The typed region always gains the host and
// the credential, but the raw copy gains them only when it has a regions array whose first element
// is an object.
bool AppendToFirstRegion(InfrastructureProvider& provider, const Host& host,
                         const SSHConnectionCredential& credential) {
  if (!provider.Regions || provider.Regions->empty()) return false;
  Region& region = provider.Regions->front();
  if (!region.Hosts) region.Hosts.emplace();
  region.Hosts->push_back(host);
  if (!region.SSHConnectionCredentials) region.SSHConnectionCredentials.emplace();
  region.SSHConnectionCredentials->push_back(credential);
  // findMember matches keys the way the reader does, so the raw region changed here is the same
  // one that was decoded as the first region.
  Value* regions = findMember(provider.Received, "regions");
  if (regions && regions->is_array() && !regions->empty() && regions->front().is_object()) {
    Value& received = regions->front();
    listMember(received, "hosts").push_back(Encode(host));
    listMember(received, "sshConnectionCredentials").push_back(Encode(credential));
  }
  return true;
}

// An object received from the server is sent back whole, which keeps fields the records do not
// model. A provider built in code, with no received object, falls back to Write of the typed
// record.
std::string WriteForUpdate(const InfrastructureProvider& provider) {
  if (provider.Received.is_object()) return core::json::Dump(provider.Received);
  return Write(provider);
}

}  // namespace vorqstudio::spec
