/*
 * Posts blueprint and model documents to the platform API, registers hosts in a pre-existing
 * infrastructure provider, and fetches the admin's public IP address. Failures in posting and in
 * the address lookup print a message and throw core::Exit{255}, while PushInfraProvider returns
 * lookup problems as a string and leaves a failed update to UpdateInfrastructureProvider, which
 * exits with 1. Posts build their own requests with their own address rule, so their https URLs
 * omit the port that the client's lookups write.
 */
#include "introspection/vorqstudio/publish.h"

#include <arpa/inet.h>

#include <set>

#include "core/console.h"
#include "core/exit.h"
#include "core/files.h"

namespace vorqstudio {

namespace {

constexpr char kPublishFailed[] = "Error occurred publishing to Vorq Studio";
constexpr char kAddressFailed[] = "Error determining the Admin Public IP Address";

// Port "443" is https on its default port; any other port is plain http with the port written.
std::string postAddress(const Config& config, const std::string& path) {
  if (config.VorqPort == "443") return "https://" + config.VorqHost + path;
  return "http://" + config.VorqHost + ":" + config.VorqPort + path;
}

// Posts the document in the file `location` to `path`; the answer's body on success. Ends the
// process with status 255 on any failure, the file's included.
std::string postDocument(const Config& config, const std::string& location,
                         const std::string& path) {
  Reply reply;
  std::string document;
  // A file that cannot be read leaves its error in reply.error and skips the request, so it ends
  // the process the same way a failed post does.
  if (core::ReadFile(location, document, reply.error)) {
    HttpRequest post{.method = "POST", .url = postAddress(config, path), .body = document};
    post.headers = {{"Content-Type", "application/json"},
                    {"Accept", "application/json"},
                    {"Authorization", "Bearer " + config.VorqKey}};
    post.caFile = config.CaFile;
    reply = Exchange(post);
  }
  if (!reply.error.empty()) {
    core::Print(reply.error + "\n" + reply.body + "\n" + kPublishFailed + "\n");
    throw core::Exit{255};
  }
  return reply.body;
}

void announce(const std::string& what, const Config& config) {
  core::Print("New " + what + " pushed to Vorq Studio at " + config.VorqHost + ":" +
              config.VorqPort + "\n");
}

// The id in the blueprint post's answer {"data":{"id":...}}; empty with `error` set when the
// answer is not of that shape or the id is empty.
std::string blueprintId(const std::string& answer, std::string& error) {
  core::json::Value document;
  try {
    document = core::json::Parse(answer);
  } catch (const core::json::ParseError& e) {
    error = e.what();
    return "";
  }
  core::json::Decoder decoder;
  std::string id;
  const core::json::Value* data = core::json::Decoder::Find(document, "data");
  // If data is absent the decoder is never used, so it reports no error and the empty-id check
  // below supplies one.
  if (data && decoder.ExpectObject(*data, "data")) decoder.String(*data, "id", id);
  error = decoder.Error();
  if (error.empty() && id.empty()) error = "the answer holds no blueprint id";
  // An id is returned only when there is no error; with an error the result is always empty.
  return error.empty() ? id : "";
}

spec::Host hostRecord(const HostRegistration& registration, const std::string& address) {
  // The credential reference address + "-oracle" must equal the ID that credentialRecord gives the
  // matching credential.
  return spec::Host{.ComputeLogicalDefinition = {registration.ComputeLogicalDefinitionId},
                    .AgentCredential = {address + "-oracle"},
                    .ConfigureAgentCredential = false,
                    .SSHPort = 22,
                    .ID = address,
                    .HostName = address,
                    .Environments = std::vector<spec::Ref>{{registration.EnvId}}};
}

spec::SSHConnectionCredential credentialRecord(const HostRegistration& registration,
                                               const std::string& address) {
  return spec::SSHConnectionCredential{.UserName = "oracle",
                                       .Type = "VORQ_USER",
                                       .Password = registration.CredentialPassword,
                                       .ID = address + "-oracle"};
}

// Only the region given is read; a region without a hosts list gives an empty set.
std::set<std::string> registeredHostNames(const spec::Region& region) {
  std::set<std::string> names;
  if (region.Hosts) {
    for (const spec::Host& host : *region.Hosts) names.insert(host.HostName);
  }
  return names;
}

bool isIpAddress(const std::string& text) {
  // Sized for an IPv6 address, the larger of the two, so either parse fits.
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, text.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

std::string trimmed(const std::string& text) {
  constexpr char kBlanks[] = " \t\n\r\v\f";
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::string PushJsonBlueprint(const Config& config, const std::string& location) {
  std::string answer = postDocument(config, location, "/api/v1/platform/blueprints");
  std::string error;
  std::string id = blueprintId(answer, error);
  if (!error.empty()) {
    core::Print("This was a problem parsing the platform blueprint result\n" + error + "\n");
    throw core::Exit{255};
  }
  announce("blueprint", config);
  return id;
}

void PushJsonModel(const Config& config, const std::string& location) {
  postDocument(config, location, "/api/v1/platform/models");
  announce("model", config);
}

std::string PushInfraProvider(const Config& config, const HostRegistration& registration,
                              std::string& infraId,
                              const std::vector<std::string>& machineListenAddresses) {
  ProviderLookup lookup =
      infraId.empty() ? GetInfraProviderAny(config) : GetInfraProvider(config, infraId);
  if (!lookup.error.empty()) return lookup.error;
  // infraId is also an output: with no id given, it receives the id of the provider found.
  if (infraId.empty() && lookup.provider) infraId = lookup.provider->ID;
  if (!lookup.provider) {
    // Reached only after a lookup by id found nothing, since the "any" lookup reports an error
    // when none fits.
    return "Could not find a suitable infrastructure provider. You provided id of '" + infraId +
           "'";
  }
  spec::InfrastructureProvider& provider = *lookup.provider;
  if (!provider.Regions || provider.Regions->empty()) {
    return "Infrastructure provider [" + provider.Name + "] has no region to register hosts in";
  }

  // Duplicates are checked only against the first region, the one new hosts are appended to.
  std::set<std::string> known = registeredHostNames(provider.Regions->front());
  bool changed = false;
  for (const std::string& address : machineListenAddresses) {
    // insert returns false for a name already present, so an address already registered or
    // repeated in the list is added once; empty addresses are skipped.
    if (address.empty() || !known.insert(address).second) continue;
    spec::AppendToFirstRegion(provider, hostRecord(registration, address),
                              credentialRecord(registration, address));
    changed = true;
  }
  // No PUT is sent when nothing was added.
  if (changed) UpdateInfrastructureProvider(config, provider);
  return "";
}

std::string getAdminIpAddress(const std::string& url) {
  Reply reply = Exchange(HttpRequest{.method = "GET", .url = url});
  std::string address = trimmed(reply.body);
  // The answer is checked as an address only when the request itself succeeded.
  if (reply.error.empty() && !isIpAddress(address)) {
    reply.error = "GET " + url + ": the answer is not an IPv4 or IPv6 address";
  }
  if (!reply.error.empty()) {
    core::Print(reply.error + "\n" + kAddressFailed + "\n");
    throw core::Exit{255};
  }
  return address;
}

}  // namespace vorqstudio
