#pragma once

#include <optional>
#include <string>
#include <utility>

#include "introspection/vorqstudio/spec/spec.h"
#include "introspection/wls/wls.h"

// The introspection driver: turns a WebLogic domain home into a blueprint and a platform model
// through the domain stylesheets and the fragment generators, and writes them to the files
// "blueprint" and "model" of the working directory.
namespace introspect {

// Configuration, set by the callers before Introspect.
extern std::string DomainHome;  // its config/config.xml is read (plain concatenation)
extern std::string VorqHost;    // model server, for publishing only
extern std::string VorqPort;
extern std::string VorqKey;
extern bool Export;           // write the files "blueprint" and "model" instead of printing them
extern bool IntrospectModel;  // produce the platform model as well
extern bool IncludeComputed;  // include the products' own data sources
extern std::string BpId;      // a published blueprint to build on: ours is then neither written
                              // nor published
extern std::string EnvId;     // environment type of the platform model
extern std::string InfraId;   // infrastructure provider of the platform model
extern std::string ComputeLogicalDefinitionId;  // for the blueprint's compute groups
extern bool PushInfra;  // register the domain's hosts with the infrastructure provider
extern bool Soacs;      // the cloud-service variant

// Publishing to the model server. The commands of this program never publish; the model-server
// client provides the one real implementation.
class Publisher {
 public:
  virtual ~Publisher() = default;
  // Posts the document in the file at `path`; returns the new blueprint's id.
  virtual std::string PushJsonBlueprint(const std::string& path) = 0;
  virtual void PushJsonModel(const std::string& path) = 0;
  // Registers the domain's hosts with the infrastructure provider; returns an error text or "".
  virtual std::string PushInfraProvider(const wls::Domain& domain) = 0;
  // This host's public address, for the cloud-service variant.
  virtual std::string AdminIpAddress() = 0;
};

struct Documents {
  vorqstudio::spec::Blueprint blueprint;
  std::optional<vorqstudio::spec::PlatformModel> model;  // absent when IntrospectModel is off
};

// Runs one introspection in the working directory. Without a publisher nothing is published and
// the platform model refers to the blueprint id "REPLACE_ME". Every failure prints its message and
// ends the process (core::Exit). The stylesheets that this run materialised in the working
// directory are removed again, whatever the outcome; files the user put there stay.
Documents Introspect(Publisher* publisher = nullptr);

// Whether the admin server has a host of its own (no managed server runs on a machine at the
// admin machine's address), and the last machine that no server names ("" when none).
std::pair<bool, std::string> IsIndependentAs(const wls::Domain& domain);

}  // namespace introspect
