#pragma once

#include <string>

#include "introspection/introspect/introspect.h"

namespace introspect {

// Settings of publishing beyond the model server's host, port and key.
extern std::string
    VorqCaFile;  // a PEM file of certificates to trust for https; "" for the system's
extern std::string CredentialPassword;  // of the "oracle" login of each new host; never printed
extern std::string AddressServiceUrl;   // answers this host's public address as plain text

// Publishes to the model server that VorqHost, VorqPort and VorqKey name.
class ModelServerPublisher : public Publisher {
 public:
  std::string PushJsonBlueprint(const std::string& path) override;
  void PushJsonModel(const std::string& path) override;
  // Registers the listen addresses of the domain's machines with the provider InfraId names, or
  // with the first pre-existing one, whose id InfraId then holds.
  std::string PushInfraProvider(const wls::Domain& domain) override;
  std::string AdminIpAddress() override;
};

}  // namespace introspect
