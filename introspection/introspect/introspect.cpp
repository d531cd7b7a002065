/*
 * Drives one domain introspection. It loads the domain and runs the blueprint stylesheet over
 * config.xml, then fills the output's placeholders with the product_gen, jdbc_gen, jca_gen and
 * jms_gen generators. Optionally it pushes the blueprint and infrastructure details, then builds
 * the model, exports it and pushes it when there is a publisher. Settings come from the namespace
 * globals, which must be set before Introspect. Run carries what the blueprint step learns into
 * the model step, so the blueprint step must come first. Failures print a message and throw
 * core::Exit{1}.
 */
#include "introspection/introspect/introspect.h"

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/exit.h"
#include "core/files.h"
#include "introspection/common/assets.h"
#include "introspection/common/text.h"
#include "introspection/common/xslt.h"
#include "introspection/introspect/placeholders.h"
#include "introspection/jca_gen/jca_gen.h"
#include "introspection/jdbc_gen/jdbc_gen.h"
#include "introspection/jms_gen/jms_gen.h"
#include "introspection/product_gen/product_gen.h"

namespace introspect {

// Run settings read by Introspect and the steps below it.
std::string DomainHome;
std::string VorqHost;
std::string VorqPort;
std::string VorqKey;
bool Export = false;
bool IntrospectModel = false;
bool IncludeComputed = false;
std::string BpId;
std::string EnvId;
std::string InfraId;
std::string ComputeLogicalDefinitionId;
bool PushInfra = false;
bool Soacs = false;

namespace {

namespace fs = std::filesystem;
using common::ReplaceAll;

// When the generated targeting equals this quoted literal exactly, run.vanillaWebLogic is set and
// the stylesheets get vanilla-wls=true.
const std::string kAdminOnlyTargeting = "\"zqj.def.Product-wls-admin\"";

// A file that cannot be removed is reported and the run goes on.
void removeFile(const std::string& path) {
  // ENOENT is not reported, because a file that is already gone needs no removal.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    core::Print(core::SystemErrorText("remove", path, errno) + "\n");
}

// The stylesheets that the driver and the generators write into the working directory when they
// are not there yet. Those that this run wrote are removed when it ends, early or not: a copy left
// behind would be taken for the user's own on the next run.
class MaterialisedStylesheets {
 public:
  MaterialisedStylesheets() {
    for (const char* name :
         {"config2vorq.xslt", "jdbc2vorq.xslt", "jms2vorq.xslt", "config2model.xslt"}) {
      std::error_code ignored;
      // symlink_status counts a dangling link as present, so a link the user had is never taken
      // for a missing stylesheet.
      if (!fs::exists(fs::symlink_status(name, ignored))) absentBefore_.push_back(name);
    }
  }
  ~MaterialisedStylesheets() {
    // Only the names that were absent when the run began are removed; the user's own copies stay.
    for (const std::string& name : absentBefore_) removeFile(name);
  }
  MaterialisedStylesheets(const MaterialisedStylesheets&) = delete;
  MaterialisedStylesheets& operator=(const MaterialisedStylesheets&) = delete;

 private:
  std::vector<std::string> absentBefore_;
};

// What one introspection learns in the blueprint step and uses again in the model step.
struct Run {
  // This is a reference, so a Run must not outlive the domain that Introspect loaded.
  const wls::Domain& domain;
  std::string configXml;
  Variables variables;
  // Set by the blueprint step from jdbc_gen's result and passed to FillModel in the model step.
  std::string modelDataSources;
  bool vanillaWebLogic = false;
};

// Throws core::Exit{1} after printing, so callers need no code after the call.
[[noreturn]] void failStep(const std::string& document, const std::string& error) {
  core::Print("There was an issue running XSLT for " + document + "\n");
  core::Print("ProcessXslt: " + error + "\n");
  throw core::Exit{1};
}

common::XsltParams stylesheetParams(const Run& run) {
  common::XsltParams params;
  if (Soacs) params.emplace_back("soacs", "true");
  // untargeted-machine is passed only for an independent admin server; otherwise the flag alone is
  // false.
  auto [independent, untargetedMachine] = IsIndependentAs(run.domain);
  if (independent) {
    params.emplace_back("independent-as", "true");
    params.emplace_back("untargeted-machine", untargetedMachine);
  } else {
    params.emplace_back("independent-as", "false");
  }
  if (run.vanillaWebLogic) params.emplace_back("vanilla-wls", "true");
  return params;
}

// Runs a domain stylesheet over config.xml; a stylesheet placed in the working directory is used
// instead of the built-in one (and a user's override before both, see the runner).
std::string processXslt(const std::string& xslFile, const Run& run, const std::string& document) {
  // Makes sure the stylesheet exists in the working directory before the run;
  // MaterialisedStylesheets removes a copy written here.
  common::EnsureAsset(xslFile, "Unexpected internal error obtaining translator",
                      "Error write file ");
  common::XsltRun result =
      common::ProcessXsltJavaWithParams(xslFile, run.configXml, stylesheetParams(run));
  if (!result.ok) failStep(document, result.error);
  return result.output;
}

vorqstudio::spec::Blueprint processBlueprintXslt(Run& run) {
  // Products are generated first because their targeting sets vanillaWebLogic, which
  // stylesheetParams reads inside processXslt just below.
  product_gen::Fragments products =
      product_gen::Generate(run.domain, Soacs, DomainHome, run.variables);
  run.vanillaWebLogic = products.targeting == kAdminOnlyTargeting;

  std::string text = processXslt("config2vorq.xslt", run, "Blueprint");
  text = ReplaceAll(text, "PRODUCTS_PLACEHOLDER", products.products);
  text = ReplaceAll(text, "TARGETING_PLACEHOLDER", products.targeting);
  text = ReplaceAll(text, "CLUSTERS_PLACEHOLDER", products.clusters);

  // jdbc_gen and jms_gen take the domain and the computed flag through namespace globals, so these
  // must be set before each Replace. They point at run.domain, which is valid only during
  // Introspect.
  jdbc_gen::Domain = &run.domain;
  jdbc_gen::Computed = IncludeComputed;
  jdbc_gen::Replaced dataSources = jdbc_gen::Replace(text, DomainHome, run.variables);
  text = dataSources.text;
  // The data sources' model part is kept for processModelXslt.
  run.modelDataSources = dataSources.model;

  text = jca_gen::Replace(text, run.domain, DomainHome);

  jms_gen::Domain = &run.domain;
  jms_gen::Computed = IncludeComputed;
  text = jms_gen::Replace(text, DomainHome);

  // These fills run after every generator, so they apply to the generators' output as well.
  text = FillProductTargeting(text, run.variables);
  text = FillComputeLogicalDefinition(text, ComputeLogicalDefinitionId);

  vorqstudio::spec::Blueprint blueprint;
  std::string error;
  // On failure the error is printed here and again inside failStep's message.
  if (!SanitiseVorqBlueprintPayload(text, blueprint, error)) {
    core::Print(error + "\n");
    failStep("Blueprint", error);
  }
  return blueprint;
}

vorqstudio::spec::PlatformModel processModelXslt(const Run& run, const std::string& blueprintId,
                                                 Publisher* publisher) {
  std::string text = processXslt("config2model.xslt", run, "Model");
  ModelValues values{
      .blueprintId = blueprintId,
      .dataSources = run.modelDataSources,
      .adminAddress = Soacs && publisher ? publisher->AdminIpAddress() : "",
      .environmentId = EnvId,
      .infraId = InfraId,
      .soacs = Soacs,
  };
  vorqstudio::spec::PlatformModel model;
  std::string error;
  if (!SanitiseVorqModelPayload(FillModel(std::move(text), run.variables, values), model, error))
    failStep("Model", error);
  return model;
}

void writeToFile(const std::string& input, const std::string& file) {
  std::string error;
  // The file is written atomically with mode 0644, and a failure ends the run with status 1.
  if (!core::WriteFileAtomic(file, input, error, 0644)) {
    core::Print("Issue writing file " + file + "\n" + error + "\n");
    throw core::Exit{1};
  }
}

// Either writes the document to its file or shows it.
void exportDocument(const std::string& text, const std::string& file, bool toFile) {
  if (toFile)
    writeToFile(text, file);
  else
    core::Print(text + "\n");
}

// Hands the document to `push` as a temporary file of the working directory, removed afterwards.
template <class Push>
auto publishThroughTempFile(const std::string& text, Push push) {
  // mkstemp creates the file and fills in XXXXXX in place, which reserves the name. The descriptor
  // is closed because writeToFile writes by name.
  std::string path = "./introspectXXXXXX";
  int fd = ::mkstemp(path.data());
  if (fd < 0) {
    core::Print("Issue creating tempfile\n" + core::SystemErrorText("open", path, errno) + "\n");
    throw core::Exit{1};
  }
  ::close(fd);
  // The local struct's destructor removes the file whether writeToFile or push returns normally or
  // throws.
  struct Remove {
    std::string path;
    ~Remove() { removeFile(path); }
  } removeAfterwards{path};
  writeToFile(text, path);
  // Returns whatever push returns: the blueprint id in the blueprint case, nothing in the model
  // case.
  return push(path);
}

}  // namespace

std::pair<bool, std::string> IsIndependentAs(const wls::Domain& domain) {
  // "unknown" means the admin server has no machine, so the domain is not independent and has no
  // untargeted machine.
  const std::string adminMachine = domain.FindMachineForServer(domain.AdminServerName);
  if (adminMachine == "unknown") return {false, ""};
  const std::string adminAddress = domain.FindListenAddressForMachine(adminMachine);

  std::string untargetedMachine;
  // When several machines are named by no server, the last one in domain.Machine is kept.
  for (const wls::Machine& machine : domain.Machine) {
    bool named = false;
    for (const wls::Server& server : domain.Server) named = named || server.Machine == machine.Name;
    if (!named) untargetedMachine = machine.Name;
  }
  // A non-admin server on a machine with the admin machine's listen address makes the domain not
  // independent. For example, admin on m1 at host-a and s1 on m2 also at host-a gives {false,
  // untargetedMachine}.
  for (const wls::Server& server : domain.Server) {
    if (server.Name == domain.AdminServerName) continue;
    for (const wls::Machine& machine : domain.Machine) {
      if (machine.Name == server.Machine && machine.ListenAddress == adminAddress)
        return {false, untargetedMachine};
    }
  }
  return {true, untargetedMachine};
}

Documents Introspect(Publisher* publisher) {
  // Constructed first, so stylesheets absent at this point are removed however Introspect exits,
  // including through core::Exit.
  MaterialisedStylesheets materialised;
  const wls::Domain domain = wls::LoadDomain(DomainHome);
  wls::RequireDomainNamespace(domain);
  common::PrepareSaxon();
  // config.xml is the input of both stylesheet steps.
  Run run{.domain = domain, .configXml = DomainHome + "/config/config.xml"};
  if (publisher) core::Print("Reading " + run.configXml + "\n");

  Documents documents;
  documents.blueprint = processBlueprintXslt(run);
  const std::string blueprintText = vorqstudio::spec::Write(documents.blueprint);
  // Without a publisher, or when BpId is given, nothing is pushed here. The model then gets BpId
  // if it is set, else this literal.
  std::string blueprintId = "REPLACE_ME";
  if (publisher && BpId.empty()) {
    blueprintId = publishThroughTempFile(
        blueprintText, [&](const std::string& path) { return publisher->PushJsonBlueprint(path); });
  }
  // Exported only when Export is set and no existing blueprint id was given.
  exportDocument(blueprintText, "blueprint", Export && BpId.empty());

  // Infrastructure details are pushed after the blueprint and before the model step, and only with
  // a publisher.
  if (publisher && PushInfra) {
    std::string error = publisher->PushInfraProvider(domain);
    if (!error.empty()) {
      core::Print("Issue pushing infrastructure provider details\n" + error + "\n");
      throw core::Exit{1};
    }
  }
  // Without IntrospectModel, documents.model stays unset.
  if (!IntrospectModel) return documents;

  documents.model = processModelXslt(run, BpId.empty() ? blueprintId : BpId, publisher);
  const std::string modelText = vorqstudio::spec::Write(*documents.model);
  if (publisher) {
    publishThroughTempFile(modelText,
                           [&](const std::string& path) { publisher->PushJsonModel(path); });
  }
  // Unlike the blueprint, the model is exported whenever Export is set, whatever BpId holds.
  exportDocument(modelText, "model", Export);
  return documents;
}

}  // namespace introspect
