/*
 * Turns the domain's JMS module descriptors into node-template text. `modulesToTransform` lists
 * config/jms in byte order and keeps only the ".xml" files that `Domain` names as a JMS system
 * resource and that do not belong to a product module. `Generate` then sends all of them through
 * one XSLT run and puts each module's JSON-escaped name in place of "MODULE_PLACEHOLDER" in its
 * output, while `Replace` splices the result into a larger text. `Domain` must be set before
 * either call; `Computed` is never read here.
 */
#include "introspection/jms_gen/jms_gen.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

#include "core/exit.h"
#include "introspection/common/assets.h"
#include "introspection/common/text.h"
#include "introspection/common/xslt.h"

namespace jms_gen {

// Must point at a loaded domain before `Generate` runs, since `modulesToTransform` dereferences it
// without a check.
const wls::Domain* Domain = nullptr;
bool Computed = false;
const std::string jmsXslt = "jms2vorq.xslt";

namespace {

// Matched as prefixes, so a name such as "BamCQServiceJmsSystemResource-extra" also counts as a
// product module.
constexpr std::array<std::string_view, 17> kProductModulePrefixes = {
    "WseeJmsModule",
    "jmsResources",
    "configwiz-jms",
    "UMSJMSSystemResource",
    "BPMJMSModule",
    "SOAJMSModule",
    "UMSAQJMSSystemResource",
    "ProcMonJMSModule",
    "OSBAQJMSServer",
    "PS6SOAJMSModule",
    "AGJMSModule",
    "BAMJmsSystemResource",
    "BAMJMSSystemResource",
    "BamAlertEngineJmsSystemModule",
    "BamCQServiceJmsSystemResource",
    "BamPersistenceJmsSystemModule",
    "BamReportCacheJmsSystemModule"};

// The file names in a directory in byte order; none when it cannot be listed.
std::vector<std::string> sortedFileNames(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code failure;
  // Any listing error ends the loop, so a missing config/jms directory gives no files and
  // therefore no processor run.
  for (std::filesystem::directory_iterator it(directory, failure), end; !failure && it != end;
       it.increment(failure)) {
    names.push_back(it->path().filename().string());
  }
  // Sorting makes the output order independent of the order in which the file system lists
  // entries.
  std::sort(names.begin(), names.end());
  return names;
}

struct Module {
  std::string name;
  std::string descriptorPath;
};

std::vector<Module> modulesToTransform(const std::string& domainHome) {
  std::string directory = domainHome + "/config/jms";
  std::vector<Module> modules;
  for (const std::string& file : sortedFileNames(directory)) {
    // The suffix check is case-sensitive, so a file ending in ".XML" is skipped.
    if (!file.ends_with(".xml")) continue;
    const wls::JmsSystemResource* resource = Domain->FindJmsModuleFromFileDescriptor("jms/" + file);
    if (!resource || IsProductModule(resource->Name)) continue;
    modules.push_back({resource->Name, directory + "/" + file});
  }
  return modules;
}

}  // namespace

bool IsProductModule(std::string_view name) {
  return std::any_of(kProductModulePrefixes.begin(), kProductModulePrefixes.end(),
                     [name](std::string_view prefix) { return name.starts_with(prefix); });
}

std::string Generate(const std::string& domainHome) {
  common::EnsureAsset(jmsXslt, "Unexpected internal error obtaining JMS translator");
  std::vector<Module> modules = modulesToTransform(domainHome);
  std::vector<std::string> files;
  for (const Module& module : modules) files.push_back(module.descriptorPath);

  // One processor run for all modules: a Java start costs far more than a transform.
  common::XsltBatch batch = common::ProcessXsltJavaOverFiles(jmsXslt, files);
  // If the processor run fails, the process ends with status 255.
  if (!batch.ok) throw core::Exit{255};
  std::string generated;
  for (size_t i = 0; i < modules.size(); ++i) {
    // `outputs[i]` belongs to `files[i]`, which was built from `modules[i]`; escaping the name
    // keeps the JSON valid when it contains quotes or backslashes.
    generated += common::ReplaceAll(batch.outputs[i], "MODULE_PLACEHOLDER",
                                    common::JsonStringContent(modules[i].name));
  }
  return generated;
}

std::string Replace(const std::string& input, const std::string& domainHome) {
  return common::ReplaceAll(input, "JMS_PLACEHOLDER", Generate(domainHome));
}

}  // namespace jms_gen
