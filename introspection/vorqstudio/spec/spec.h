#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

// The documents exchanged with the model server and written to disk: blueprints, platform
// models, their node templates, and the infrastructure-provider records. Every record is read
// with the shared JSON reader (case-insensitive keys, later duplicates winning, wrong kinds
// reported after the rest is read) and written compactly in field order.
namespace vorqstudio::spec {

// A reference to another object of the model server by its id; written as {"id":...} even
// when the id is empty.
struct Ref {
  std::string ID;
  bool operator==(const Ref&) const = default;
};

struct NodeTemplate {
  std::string ID;  // omitted from the written form when empty
  std::string Name;
  std::string Type;
  nlohmann::json Properties;    // free tree; null when absent, keys written sorted
  nlohmann::json Requirements;  // free value; null when absent
  nlohmann::json Capabilities;  // free value; null when absent

  void SetName(std::string name) { Name = std::move(name); }
  const std::string& GetName() const { return Name; }
};

using NodeTemplateMap = std::map<std::string, NodeTemplate>;

struct ServiceTemplate {
  std::optional<NodeTemplateMap> NodeTemplates;  // written null when absent
};

struct InitialVersion {
  std::string VersionNumber;
  std::string VersionNotes;
  std::string DesignState;
  spec::ServiceTemplate ServiceTemplate;
};

struct Blueprint {
  std::string Name;
  std::string Description;
  spec::InitialVersion InitialVersion;
};

// The blueprint version a platform model is built on; its id is written as "versionNumber".
struct BlueprintVersion {
  std::string ID;
};

struct ModelInitialVersion {
  std::string VersionNumber;
  std::string VersionNotes;
  std::string DesignState;
  BlueprintVersion Blueprint;
  spec::ServiceTemplate ServiceTemplate;
};

struct PlatformModel {
  std::string Name;
  std::string Description;
  spec::ModelInitialVersion ModelInitialVersion;
  Ref EnvironmentType;
  Ref Blueprint;
  Ref InfrastructureProviderSelection;
};

struct KeyPair {
  std::string Type;
  std::string ID;
  std::string PrivateKeyContent;
  std::string Fingerprint;
  bool operator==(const KeyPair&) const = default;
};

// A login on the hosts of a region.
struct SSHConnectionCredential {
  std::string UserName;
  std::string Type;
  std::string Password;  // omitted when empty
  std::string ID;
  Ref KeyPair;
  std::string RunAsUserName;  // omitted when empty
  bool operator==(const SSHConnectionCredential&) const = default;
};

struct Host {
  Ref ComputeLogicalDefinition;
  Ref AgentCredential;
  bool ConfigureAgentCredential = false;
  std::int64_t SSHPort = 0;
  std::string ID;
  std::string HostName;
  std::optional<std::vector<Ref>> Environments;
};

struct Region {
  std::string ID;  // omitted when empty
  std::string Name;
  std::optional<std::vector<KeyPair>> KeyPairs;
  std::optional<std::vector<SSHConnectionCredential>> SSHConnectionCredentials;
  std::optional<std::vector<Host>> Hosts;
};

struct Workspace {
  std::string ID;
  std::string Name;
  std::string Description;
  std::string Status;
  bool operator==(const Workspace&) const = default;
};

struct InfrastructureProvider {
  std::string ID;
  std::string Name;
  std::string Type;
  std::optional<std::vector<Region>> Regions;
  std::string Flavour;
  std::string ResourceType;
  std::optional<std::vector<Workspace>> Workspaces;

  // The provider object exactly as the model server sent it (null for a provider built here).
  // The server holds fields that these records do not model; an update sends this object back
  // with only our additions, so that none of them is lost.
  core::json::Value Received;
};

struct Meta {
  std::string Status;
  std::string Code;
  std::string TimeStamp;
  bool operator==(const Meta&) const = default;
};

// The model server's answer to the list of infrastructure providers.
struct InfraStructureProviderPayload {
  std::optional<std::vector<InfrastructureProvider>> Data;
  spec::Meta Meta;
};

// Reads a record from JSON text. Text that is not JSON fills nothing; a value of the wrong kind
// leaves its field at the default, fills the rest and reports the first such mismatch. Returns
// false with `error` set on either failure.
template <class Record>
bool Read(std::string_view text, Record& record, std::string& error);

// The record as an ordered JSON value (fields in record order, free trees with sorted keys) and
// as compact text with the system's escapes.
core::json::Value Encode(const Ref& record);
core::json::Value Encode(const NodeTemplate& record);
core::json::Value Encode(const Blueprint& record);
core::json::Value Encode(const PlatformModel& record);
core::json::Value Encode(const KeyPair& record);
core::json::Value Encode(const SSHConnectionCredential& record);
core::json::Value Encode(const Host& record);
core::json::Value Encode(const Region& record);
core::json::Value Encode(const Workspace& record);
core::json::Value Encode(const InfrastructureProvider& record);
core::json::Value Encode(const InfraStructureProviderPayload& record);

template <class Record>
std::string Write(const Record& record) {
  return core::json::Dump(Encode(record));
}

// Appends a host and its login to the provider's first region, in the record and in the object
// as received. Returns false, changing nothing, when the provider has no region.
bool AppendToFirstRegion(InfrastructureProvider& provider, const Host& host,
                         const SSHConnectionCredential& credential);

// The body of an update: the provider as received with what AppendToFirstRegion added, or the
// record's own encoding for a provider that did not come from the server.
std::string WriteForUpdate(const InfrastructureProvider& provider);

}  // namespace vorqstudio::spec
