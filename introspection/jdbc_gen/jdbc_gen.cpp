/*
 * Builds the JDBC data source node templates of a domain's blueprint by running the jdbc2vorq.xslt
 * stylesheet over each data source descriptor in config/jdbc in a single Java batch. It then puts
 * each resource's target in place of its target placeholder. From that blueprint it derives a
 * reduced model form keeping only id, name, type, user name and URL. The Domain pointer must be
 * set before Generate or Replace runs. Computed decides whether product data sources are skipped,
 * in which case they only supply the rcu.url and rcu.prefix variables.
 */
#include "introspection/jdbc_gen/jdbc_gen.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/console.h"
#include "core/exit.h"
#include "core/json.h"
#include "introspection/common/assets.h"
#include "introspection/common/text.h"
#include "introspection/common/xslt.h"

namespace jdbc_gen {

// Dereferenced without a check when the data sources are listed, so it must point at the parsed
// domain before Generate or Replace is called.
const wls::Domain* Domain = nullptr;
// When true, product data sources are transformed like any other and no RCU variables are taken
// from them.
bool Computed = false;
const std::string jdbcXslt = "jdbc2vorq.xslt";

namespace {

using core::json::Value;

// Compared exactly and case-sensitively, which is why both "BAMDataSource" and "BamDataSource"
// appear.
constexpr std::array<std::string_view, 23> kProductDataSources = {"BAMDataSource",
                                                                  "EDNDataSource",
                                                                  "EDNLocalTxDataSource",
                                                                  "mds-owsm",
                                                                  "mds-soa",
                                                                  "OraSDPMDataSource",
                                                                  "LocalSvcTblDataSource",
                                                                  "OPSSDataSource",
                                                                  "SOADataSource",
                                                                  "SOALocalTxDataSource",
                                                                  "wlsbjmsrpDataSource",
                                                                  "opss-audit-viewDS",
                                                                  "opss-audit-DBDS",
                                                                  "opss-data-source",
                                                                  "BamDataSource",
                                                                  "BamJobSchedDataSource",
                                                                  "BamNonJTADataSource",
                                                                  "BamLeasingDataSource",
                                                                  "mds-bam",
                                                                  "EssXADS",
                                                                  "mds-ESS_MDS_DS",
                                                                  "EssInternalDS",
                                                                  "EssDS"};

// A product data source, left out of the documents, still tells where the product schemas live:
// the first one with a URL gives the RCU database URL and the schema prefix of its user
// ("DEV_SOAINFRA" has the prefix "DEV").
void takeRcuSettings(const wls::JdbcDataSource& descriptor, std::string& rcuUrl,
                     std::map<std::string, std::string>& generatedVars) {
  // An empty URL leaves rcuUrl empty, so a later product data source overwrites both variables. A
  // user with no "_" gives npos to substr, so the whole name becomes the prefix.
  if (!rcuUrl.empty()) return;
  rcuUrl = descriptor.Url;
  std::string user = descriptor.GetUsername();
  generatedVars["rcu.url"] = rcuUrl;
  generatedVars["rcu.prefix"] = user.substr(0, user.find('_'));
}

// Prints the braced text that was parsed together with the error, then ends the process with
// status 255 by throwing core::Exit.
[[noreturn]] void failModelForm(const std::string& text, const std::string& error) {
  core::Print("There was a problem parsing the JDBC\n" + text + "\n" + error + "\n");
  throw core::Exit{255};
}

// {"_value": text} of the member `key` of `object`, decoded as the model-server records are.
std::string wrappedText(core::json::Decoder& decoder, const Value& object, std::string_view key) {
  std::string text;
  const Value* wrapper = core::json::Decoder::Find(object, key);
  if (wrapper && decoder.ExpectObject(*wrapper, key)) decoder.String(*wrapper, "_value", text);
  return text;
}

// The model form of one node template: only id, name, type, the user name and the URL survive.
Value modelForm(core::json::Decoder& decoder, const Value& nodeTemplate) {
  std::string id, name, type, username, url;
  if (decoder.ExpectObject(nodeTemplate, "nodeTemplates")) {
    decoder.String(nodeTemplate, "id", id);
    decoder.String(nodeTemplate, "name", name);
    decoder.String(nodeTemplate, "type", type);
    const Value* properties = core::json::Decoder::Find(nodeTemplate, "properties");
    if (properties && decoder.ExpectObject(*properties, "properties")) {
      username = wrappedText(decoder, *properties, "username");
      const Value* driver = core::json::Decoder::Find(*properties, "jdbcDriverParams");
      if (driver && decoder.ExpectObject(*driver, "jdbcDriverParams")) {
        url = wrappedText(decoder, *driver, "url");
      }
    }
  }
  return Value{
      {"id", id},
      {"name", name},
      {"type", type},
      {"properties",
       {{"username", {{"_value", username}}}, {"jdbcDriverParams", {{"url", {{"_value", url}}}}}}},
      {"requirements", Value::object()},
      {"capabilities", Value::object()}};
}

// `resource` points into Domain->JdbcSystemResource, so it is valid only while that domain lives.
struct Transform {
  const wls::JdbcSystemResource* resource;
  std::string descriptorPath;
};

// The data sources whose descriptors go through the stylesheet, in config.xml order.
std::vector<Transform> dataSourcesToTransform(const std::string& domainHome,
                                              std::map<std::string, std::string>& generatedVars) {
  std::vector<Transform> transforms;
  std::string rcuUrl;
  // rcuUrl is local, so each call takes the RCU settings afresh from the first product data source
  // that has a URL.
  for (const wls::JdbcSystemResource& resource : Domain->JdbcSystemResource) {
    if (!Computed && IsProductDS(resource.Name)) {
      if (resource.Details) takeRcuSettings(*resource.Details, rcuUrl, generatedVars);
    } else if (resource.Details) {
      transforms.push_back({&resource, domainHome + "/config/jdbc/" + resource.Details->File});
    } else {
      core::Print("Data source " + resource.Name +
                  " has no descriptor in config/jdbc and is left out\n");
    }
  }
  return transforms;
}

}  // namespace

bool IsProductDS(std::string_view name) {
  return std::find(kProductDataSources.begin(), kProductDataSources.end(), name) !=
         kProductDataSources.end();
}

Generated Generate(const std::string& domainHome,
                   std::map<std::string, std::string>& generatedVars) {
  common::EnsureAsset(jdbcXslt, "Unexpected internal error obtaining JDBC translator");
  std::vector<Transform> transforms = dataSourcesToTransform(domainHome, generatedVars);
  std::vector<std::string> files;
  for (const Transform& transform : transforms) files.push_back(transform.descriptorPath);

  // One processor run for all descriptors: a Java start costs far more than a transform.
  common::XsltBatch batch = common::ProcessXsltJavaOverFiles(jdbcXslt, files);
  if (!batch.ok) {
    core::Print(batch.error + "\n");
    throw core::Exit{1};
  }
  Generated generated;
  for (size_t i = 0; i < transforms.size(); ++i) {
    const wls::JdbcSystemResource& resource = *transforms[i].resource;
    // For example, a resource "ds1" targeted at "AdminServer" has every "ds1_TARGET_PLACEHOLDER"
    // in its output replaced by "AdminServer". Both sides are JSON-escaped because they sit inside
    // JSON strings.
    generated.blueprint += common::ReplaceAll(
        batch.outputs[i], common::JsonStringContent(resource.Name) + "_TARGET_PLACEHOLDER",
        common::JsonStringContent(resource.Target));
  }
  generated.model = generateModelChanges(generated.blueprint);
  return generated;
}

Replaced Replace(const std::string& input, const std::string& domainHome,
                 std::map<std::string, std::string>& generatedVars) {
  Generated generated = Generate(domainHome, generatedVars);
  return {common::ReplaceAll(input, "JDBC_PLACEHOLDER", generated.blueprint), generated.model};
}

// The blueprint is a run of members each followed by a comma. Trailing spaces, line feeds and
// commas are cut, and braces are added to make one object: `"a":{…},\n` becomes `{"a":{…}}`. Input
// made only of those characters gives "{}" and then "".
std::string generateModelChanges(const std::string& blueprint) {
  if (blueprint.empty()) return "";
  size_t end = blueprint.find_last_not_of(" \n,");
  std::string text = "{" + blueprint.substr(0, end == std::string::npos ? 0 : end + 1) + "}";
  Value document;
  try {
    document = core::json::Parse(text);
  } catch (const core::json::ParseError& error) {
    failModelForm(text, error.what());
  }
  core::json::Decoder decoder;
  std::map<std::string, Value> sorted;
  // The std::map orders the templates by key, whatever order the blueprint had. Decoder errors
  // from every template are checked once after the loop.
  for (auto& [key, nodeTemplate] : document.items()) sorted[key] = modelForm(decoder, nodeTemplate);
  if (!decoder.Ok()) failModelForm(text, decoder.Error());
  if (sorted.empty()) return "";
  Value model = Value::object();
  for (auto& [key, form] : sorted) model[key] = std::move(form);
  std::string dumped = core::json::Dump(model);
  // Drops the outer braces of the dumped object and adds a comma, so the model is in the same
  // member form as the blueprint.
  return dumped.substr(1, dumped.size() - 2) + ",";
}

}  // namespace jdbc_gen
