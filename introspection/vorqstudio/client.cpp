/*
 * Builds authenticated HTTP requests to the model server and uses them to list infrastructure
 * providers, pick a pre-existing one, and send a changed one back. Every request passes through
 * request(), which derives the URL from the config, adds the bearer key and CA file, and prints
 * the method and URL before Exchange sends it. Both lookups call GetInfraProviders and walk its
 * moved-out providers in server order, so the first match decides. An update failure is not
 * returned: handleError prints it and throws core::Exit{1}.
 */
#include "introspection/vorqstudio/client.h"

#include "core/console.h"
#include "core/exit.h"

namespace vorqstudio {

namespace {

constexpr char kProvidersPath[] = "api/v1/metadata/infrastructure-providers";

// Only the exact text "443" selects https; "0443" or an empty port gives plain http.
bool isHttps(const Config& config) { return config.VorqPort == "443"; }

// The port is always written, "443" included.
std::string address(const Config& config, const std::string& apiLocation) {
  return std::string(isHttps(config) ? "https" : "http") + "://" + config.VorqHost + ":" +
         config.VorqPort + "/" + apiLocation;
}

HttpRequest request(const Config& config, const std::string& method,
                    const std::string& apiLocation) {
  HttpRequest request{.method = method, .url = address(config, apiLocation)};
  request.headers.emplace_back("Authorization", "Bearer " + config.VorqKey);
  request.caFile = config.CaFile;
  // The flag is true only for plain http, so an https request carries false.
  request.proxyFromEnvironment = !isHttps(config);
  // The announcement holds the URL but no headers, so the bearer key stays out of the output.
  core::Print("Running " + method + " on " + request.url + "\n");
  return request;
}

// The providers of the list, taken out of it: the one a lookup returns is handed on rather than
// copied with all that the server sent, which may nest as deep as the reader allows.
std::vector<spec::InfrastructureProvider> takeProviders(ProviderList& list) {
  // A payload with no data list, such as one read from a "null" body, yields an empty vector, so
  // the lookups treat it like an empty list.
  if (!list.payload.Data) return {};
  return std::move(*list.payload.Data);
}

void handleError(const Reply& reply) {
  if (reply.error.empty()) return;
  // The body is printed even when empty, which leaves a blank line before the closing message.
  core::Print(reply.error + "\n" + reply.body + "\nError occurred publishing to Vorq Studio\n");
  throw core::Exit{1};
}

}  // namespace

Reply PushResourceWithGivenOperation(const Config& config, const std::string& contents,
                                     const std::string& apiLocation, const std::string& operation) {
  HttpRequest put = request(config, operation, apiLocation);
  put.headers.emplace_back("Content-Type", "application/json");
  put.body = contents;
  return Exchange(put);
}

Reply GetResource(const Config& config, const std::string& apiLocation) {
  return Exchange(request(config, "GET", apiLocation));
}

ProviderList GetInfraProviders(const Config& config) {
  ProviderList list;
  Reply reply = GetResource(config, std::string(kProvidersPath) + "?dataFilters=detail");
  if (!reply.error.empty()) {
    list.error = reply.error;
    return list;
  }
  // spec::Read sets list.error on failure, so callers must check error before trusting the
  // payload.
  spec::Read(reply.body, list.payload, list.error);
  return list;
}

ProviderLookup GetInfraProviderAny(const Config& config) {
  ProviderList list = GetInfraProviders(config);
  if (!list.error.empty()) return {.error = list.error};
  for (spec::InfrastructureProvider& provider : takeProviders(list)) {
    // The first PRE_EXISTING provider in the server's order wins, even if a later one would also
    // fit.
    if (provider.Type == kPreExisting) return {.provider = std::move(provider)};
  }
  return {.error = "Could not find any pre existing infrastructure provider"};
}

ProviderLookup GetInfraProvider(const Config& config, const std::string& id) {
  ProviderList list = GetInfraProviders(config);
  if (!list.error.empty()) return {.error = list.error};
  for (spec::InfrastructureProvider& provider : takeProviders(list)) {
    // Only the first provider with a matching id is judged: both branches return, so a later
    // duplicate id is never reached.
    if (provider.ID != id) continue;
    if (provider.Type == kPreExisting) return {.provider = std::move(provider)};
    // Example: if p1 is listed first as OCI and then as PRE_EXISTING, this error is returned.
    return {.error = "Cannot use Infrastructure Provider " + id + " as it is not of type '" +
                     kPreExisting + "'"};
  }
  // Neither a provider nor an error means the id was not listed; callers must test the provider,
  // not just the error.
  return {};
}

void UpdateInfrastructureProvider(const Config& config,
                                  const spec::InfrastructureProvider& provider) {
  // The id is escaped as a single path segment, so "p/1" is sent to
  // ".../infrastructure-providers/p%2F1".
  handleError(PushResourceWithGivenOperation(
      config, spec::WriteForUpdate(provider),
      std::string(kProvidersPath) + "/" + EscapePathSegment(provider.ID), "PUT"));
  // Reached only when handleError returned, that is, when the PUT had no error.
  core::Print("Updated infrastructure provider [" + provider.Name + "] in Vorq Studio at " +
              config.VorqHost + ":" + config.VorqPort + "\n");
}

}  // namespace vorqstudio
