#pragma once

#include <string>
#include <vector>

#include "introspection/vorqstudio/client.h"

// Publishing the introspection's results to the model server: the blueprint and platform-model
// posts, the registration of the domain's hosts with an infrastructure provider, and the lookup
// of this host's public address for the cloud-service variant.
namespace vorqstudio {

inline constexpr char kDefaultCredentialPassword[] = "Lantern4";
inline constexpr char kDefaultAddressServiceUrl[] = "http://ifconfig.me/ip";

// What new host records are filled with.
struct HostRegistration {
  std::string EnvId;
  std::string ComputeLogicalDefinitionId;
  // The password of the "oracle" login registered for each new host; never printed.
  std::string CredentialPassword = kDefaultCredentialPassword;
};

// Posts the blueprint held in the file `location`; returns the id the server gave it. Ends the
// process with status 255 when the post fails or the answer carries no id.
std::string PushJsonBlueprint(const Config& config, const std::string& location);

// Posts the platform model held in the file `location`. Ends the process with status 255 when
// the post fails.
void PushJsonModel(const Config& config, const std::string& location);

// Registers the machines' listen addresses (in document order) that the provider does not know
// yet as hosts of its first region, with one update. An empty `infraId` picks the first
// pre-existing provider and is set to its id. Returns the error text, empty on success.
std::string PushInfraProvider(const Config& config, const HostRegistration& registration,
                              std::string& infraId,
                              const std::vector<std::string>& machineListenAddresses);

// This host's public address, as the address service at `url` reports it. Ends the process with
// status 255 when the service fails or answers anything but an IPv4 or IPv6 address.
std::string getAdminIpAddress(const std::string& url);

}  // namespace vorqstudio
