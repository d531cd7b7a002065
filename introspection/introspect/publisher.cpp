/*
 * Implements the driver's Publisher interface by forwarding each call to the model-server client.
 * Each call builds the client's configuration from the host, port and key globals and VorqCaFile
 * at the time of the call. The credential password and the address-service URL start from the
 * client's defaults.
 */
#include "introspection/introspect/publisher.h"

#include <vector>

#include "introspection/vorqstudio/publish.h"

namespace introspect {

std::string VorqCaFile;
std::string CredentialPassword = vorqstudio::kDefaultCredentialPassword;
std::string AddressServiceUrl = vorqstudio::kDefaultAddressServiceUrl;

namespace {

// Built anew for each call, so changes to VorqPort or the other settings made after construction
// still take effect, as the tests rely on.
vorqstudio::Config modelServer() {
  return {.VorqHost = VorqHost, .VorqPort = VorqPort, .VorqKey = VorqKey, .CaFile = VorqCaFile};
}

}  // namespace

std::string ModelServerPublisher::PushJsonBlueprint(const std::string& path) {
  return vorqstudio::PushJsonBlueprint(modelServer(), path);
}

void ModelServerPublisher::PushJsonModel(const std::string& path) {
  vorqstudio::PushJsonModel(modelServer(), path);
}

// The listen addresses are passed in machine order as they stand, empty and repeated ones
// included. The tests expect the client to add one host for each new address.
std::string ModelServerPublisher::PushInfraProvider(const wls::Domain& domain) {
  std::vector<std::string> listenAddresses;
  for (const wls::Machine& machine : domain.Machine)
    listenAddresses.push_back(machine.ListenAddress);
  vorqstudio::HostRegistration registration{
      .EnvId = EnvId,
      .ComputeLogicalDefinitionId = ComputeLogicalDefinitionId,
      .CredentialPassword = CredentialPassword};
  // The tests expect InfraId to hold the chosen provider's id afterwards, "p1" when it was empty.
  return vorqstudio::PushInfraProvider(modelServer(), registration, InfraId, listenAddresses);
}

std::string ModelServerPublisher::AdminIpAddress() {
  return vorqstudio::getAdminIpAddress(AddressServiceUrl);
}

}  // namespace introspect
