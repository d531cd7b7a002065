#pragma once

#include <optional>
#include <string>

#include "introspection/vorqstudio/spec/spec.h"
#include "introspection/vorqstudio/transport.h"

// The client of the model server's REST API: finds a pre-existing infrastructure provider and
// sends a changed one back.
namespace vorqstudio {

// Where the model server is and how to talk to it. Port "443" means https (certificates always
// verified); any other port means plain http with the port in the address.
struct Config {
  std::string VorqHost;
  std::string VorqPort;
  std::string VorqKey;  // sent as a bearer key; never printed
  // A PEM file of certificates to trust instead of the system's, for a model server whose
  // certificate is self-signed.
  std::string CaFile;
};

inline constexpr char kPreExisting[] = "PRE_EXISTING";

// Sends `contents` with `operation` (a method) to the API path `apiLocation`, announcing it.
Reply PushResourceWithGivenOperation(const Config& config, const std::string& contents,
                                     const std::string& apiLocation, const std::string& operation);
Reply GetResource(const Config& config, const std::string& apiLocation);

struct ProviderList {
  spec::InfraStructureProviderPayload payload;
  std::string error;
};
ProviderList GetInfraProviders(const Config& config);

// A provider, an error, or (for a lookup by id that finds nothing) neither.
struct ProviderLookup {
  std::optional<spec::InfrastructureProvider> provider;
  std::string error;
};
ProviderLookup GetInfraProviderAny(const Config& config);
ProviderLookup GetInfraProvider(const Config& config, const std::string& id);

// Sends the provider back (as received, with our additions). A failed request ends the process
// with status 1 after saying why.
void UpdateInfrastructureProvider(const Config& config,
                                  const spec::InfrastructureProvider& provider);

}  // namespace vorqstudio
