/*
 * Works out which products a WebLogic domain carries and renders them as blueprint fragments.
 * Generate loads the product template mapping and reads the domain's init info. It maps the domain
 * version to a Fusion Middleware version, matches templates and install components against the
 * mapping, and picks a catalog from the product catalog file. productClusterFragments keeps each
 * found product that has a cluster (bpm needs none) and writes product, cluster and targeting
 * fragments plus cluster variables. getProductClusterData then appends the admin targeting and the
 * Java and Fusion Middleware nodes. Any read or decode failure prints a message and throws
 * core::Exit with status 255.
 */
#include "introspection/product_gen/product_gen.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "core/console.h"
#include "core/exit.h"
#include "core/files.h"
#include "introspection/cluster_gen/cluster_gen.h"
#include "introspection/common/assets.h"
#include "introspection/common/home.h"
#include "introspection/jca_gen/jca_gen.h"

namespace product_gen {

namespace {

using core::json::Decoder;
using core::json::Value;

const std::string productTemplateDefinitionFile = "products.json";
const std::string productCatalogFile = "product-catalog.json";
// Already quoted, so it can be appended straight after the comma-terminated product ids of the
// targeting fragment.
const std::string adminTargeting = "\"zqj.def.Product-wls-admin\"";

// Prints and unwinds by throwing core::Exit; control never comes back, so callers need no value
// after calling it.
[[noreturn]] void fail(const std::string& message) {
  core::Print(message);
  throw core::Exit{255};
}

// Only a failed stat with ENOENT counts as missing. A path that exists but cannot be read, such as
// a directory, is still chosen and then fails in core::ReadFile with its reason.
bool missingFromWorkingDirectory(const std::string& fileName) {
  struct stat info {};
  return ::stat(fileName.c_str(), &info) != 0 && errno == ENOENT;
}

// The bytes of a data file: the per-user copy when `userOverride` allows one and it exists, else
// the working directory's copy, else the built-in asset.
std::string readDataFile(const std::string& fileName, bool userOverride,
                         const std::string& builtInName) {
  std::optional<std::string> path;
  if (userOverride) path = common::UserOverride(fileName);
  // A user copy found first wins, so the working directory is not consulted at all.
  if (!path && !missingFromWorkingDirectory(fileName)) path = fileName;
  std::string content, error;
  if (path) {
    if (!core::ReadFile(*path, content, error)) {
      fail("Error reading " + fileName + " file: " + error);
    }
  } else if (!common::Asset("data/" + fileName, content, error)) {
    fail("Unexpected internal error obtaining the built-in " + builtInName + "\n" + error + "\n");
  }
  return content;
}

// Parses and decodes in one step. A JSON syntax error (ParseError) and a false decode both end in
// fail, with problem and the reason each on its own line.
template <class Record, class Decode>
Record decodeDataFile(const std::string& text, Decode decode, const std::string& problem) {
  Record record;
  std::string error;
  try {
    if (decode(core::json::Parse(text), record, error)) return record;
  } catch (const core::json::ParseError& parseError) {
    error = parseError.what();
  }
  // Reached after a false decode or a caught parse error; fail never returns, so no value is
  // needed here.
  fail(problem + "\n" + error + "\n");
}

void decodeStringList(Decoder& decoder, const Value& object, std::string_view key,
                      std::vector<std::string>& out) {
  decoder.List(object, key, out, [&](const Value& element, std::string& text) {
    if (element.is_string()) {
      text = element.get<std::string>();
    } else {
      // A non-string element is reported as a type error under the list's own key.
      decoder.TypeError(element, key, "string");
    }
  });
}

// A JSON object member decoded entry by entry; map keys are taken exactly as written.
template <class T, class DecodeOne>
void decodeMap(Decoder& decoder, const Value& object, std::string_view key,
               std::map<std::string, T>& out, DecodeOne decodeOne) {
  const Value* member = Decoder::Find(object, key);
  // An absent member yields no entries and no error; a present non-object is left to ExpectObject
  // to report.
  if (!member || !decoder.ExpectObject(*member, key)) return;
  // operator[] inserts a default entry before decoding, so a key whose value fails to decode is
  // still present in out.
  for (auto it = member->begin(); it != member->end(); ++it) decodeOne(it.value(), out[it.key()]);
}

// An empty prefix list matches nothing, while an empty prefix in the list matches any text.
bool startsWithAny(const std::string& text, const std::vector<std::string>& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](const std::string& prefix) { return text.starts_with(prefix); });
}

// An id without a display name yields an empty name rather than an error.
std::string displayName(const ProductTemplateCatalog& productInfo, const std::string& id) {
  auto it = productInfo.Products.find(id);
  return it == productInfo.Products.end() ? std::string() : it->second;
}

// Every property value takes the form {"_value": text}.
Value wrapped(const std::string& text) { return {{"_value", text}}; }

// Overwrites the template's empty id with the key and renders "key":{...}, plus a newline, the
// comma-terminated form the Fragments fields hold.
std::string member(const std::string& key, Value node) {
  node["id"] = key;
  return core::json::Quote(key) + ":" + core::json::Dump(node) + ",\n";
}

// A node template with its members in the order the documents use.
Value nodeTemplate(const std::string& name, const std::string& type, Value properties,
                   Value capabilities = Value::object()) {
  return {{"id", ""},
          {"name", name},
          {"type", type},
          {"properties", std::move(properties)},
          {"requirements", Value::object()},
          {"capabilities", std::move(capabilities)}};
}

std::string productNode(const std::string& id, const std::string& name, Value properties) {
  return member("zqj.def.Product-" + id, nodeTemplate(name, "zqj.def.Product", properties));
}

// The capability names the product node's key, so each cluster node points at the product it runs.
std::string clusterNode(const std::string& id, const std::string& cluster) {
  Value capabilities = {{"zqj.def.Product", Value::array({"zqj.def.Product-" + id})}};
  return member("zqj.wls.Cluster-" + id,
                nodeTemplate(cluster, "zqj.wls.Cluster",
                             {{"vorqId", wrapped(id)}, {"name", wrapped(cluster)}}, capabilities));
}

std::string fmwNode(const std::string& fmwVersion, const std::string& catalog,
                    const std::string& home) {
  Value properties = {{"version", wrapped(fmwVersion)}, {"catalog", wrapped(catalog)}};
  // home is set only when a product home was discovered, so a plain domain's node carries only
  // version and catalog.
  if (!home.empty()) properties["home"] = wrapped(home);
  return member("zqj.wls.Fmw-1", nodeTemplate("Fusion Middleware", "zqj.wls.Fmw", properties));
}

// The kept products' nodes, clusters and targeting, with their cluster variables set.
Fragments productClusterFragments(const wls::Domain& domain, bool soacs, const FoundProducts& found,
                                  GeneratedVars& generatedVars) {
  Fragments fragments;
  // The admin server and RCU nodes come first, whatever was found.
  fragments.products =
      productNode("wls-admin", "Admin Server", {{"vorqId", wrapped("wls-admin")}}) +
      productNode("rcu", "RCU", {{"vorqId", wrapped("rcu")}});
  for (const auto& [id, name] : found) {
    // In the cloud-service variant the Service Bus is skipped before its cluster is looked up, so
    // it gets no node, cluster or variable.
    if (soacs && id == "osb") continue;
    // bpm is kept without a cluster of its own; every other product without a discovered cluster
    // is dropped entirely.
    if (id != "bpm") {
      std::string cluster = cluster_gen::DiscoverClusterName(domain, id);
      if (cluster.empty()) continue;
      // Products sharing a cluster overwrite this entry in id order. For example, bam then soa on
      // cluster shared leaves soa.
      generatedVars["cluster." + cluster + ".product"] = id;
      fragments.clusters += clusterNode(id, cluster);
    }
    fragments.products +=
        productNode(id, name, {{"vorqId", wrapped(id)}, {"param", Value::array()}});
    // Each kept id is quoted and followed by a comma, so "zqj.def.Product-bpm", then
    // "zqj.def.Product-soa", give a list with a trailing comma.
    fragments.targeting += core::json::Quote("zqj.def.Product-" + id) + ",";
  }
  return fragments;
}

Fragments getProductClusterData(const wls::Domain& domain, Fragments fragments,
                                GeneratedVars& generatedVars, const std::string& fmwVersion,
                                const std::string& catalog) {
  const std::string& targeting = fragments.targeting;
  // Drops the trailing comma: "a","b", becomes "a","b". With nothing kept the variable is the
  // empty string.
  generatedVars["targeting"] = targeting.empty() ? "" : targeting.substr(0, targeting.size() - 1);
  // The admin id closes the list, so targeting.has-as is never empty even when no product is kept.
  fragments.targeting = targeting + adminTargeting;
  generatedVars["targeting.has-as"] = fragments.targeting;
  fragments.products += productNode(
      "java", "Java", {{"home", wrapped("/usr/java/latest")}, {"vorqId", wrapped("java")}});
  fragments.products += fmwNode(fmwVersion, catalog, jca_gen::DiscoverProductHome(domain));
  return fragments;
}

}  // namespace

bool DecodeProductInfo(const Value& document, ProductTemplateCatalog& productInfo,
                       std::string& error) {
  Decoder decoder;
  if (decoder.ExpectObject(document, "ProductTemplateCatalog")) {
    // Shared by templates and component-reference: each entry is an object with an id and a list
    // of version prefixes.
    auto decodeDetails = [&](const Value& value, ProductDetails& details) {
      if (!decoder.ExpectObject(value, "ProductDetails")) return;
      decoder.String(value, "id", details.ID);
      decodeStringList(decoder, value, "versions", details.Versions);
    };
    // All three maps share one decoder, so the result is decoder.Ok() after every member has been
    // tried, and the reason is copied out even on success.
    decodeMap(decoder, document, "templates", productInfo.ProductTemplate, decodeDetails);
    decodeMap(decoder, document, "component-reference", productInfo.ComponentReference,
              decodeDetails);
    decodeMap(decoder, document, "products", productInfo.Products,
              [&](const Value& value, std::string& name) {
                // A null display name is accepted and leaves the name empty; any other non-string
                // is a type error.
                if (value.is_string()) {
                  name = value.get<std::string>();
                } else if (!value.is_null()) {
                  decoder.TypeError(value, "products", "string");
                }
              });
  }
  error = decoder.Error();
  return decoder.Ok();
}

bool DecodeProductCatalog(const Value& document, std::vector<ProductCatalog>& catalogs,
                          std::string& error) {
  Decoder decoder;
  // A non-array document is a type error and leaves catalogs untouched.
  if (!document.is_array()) {
    decoder.TypeError(document, "ProductCatalog", "array");
  } else {
    for (const Value& element : document) {
      // The entry is appended before its type is checked, so a non-object element still leaves an
      // empty catalog behind.
      ProductCatalog& catalog = catalogs.emplace_back();
      if (!decoder.ExpectObject(element, "ProductCatalog")) continue;
      decoder.String(element, "id", catalog.ID);
      decoder.String(element, "name", catalog.Name);
      decoder.List(
          element, "versions", catalog.Versions, [&](const Value& v, CatalogVersion& version) {
            if (!decoder.ExpectObject(v, "versions")) return;
            decoder.String(v, "id", version.ID);
            decoder.List(v, "products", version.Products, [&](const Value& p, std::string& id) {
              // Each product of a version is an object of which only the id is kept.
              if (decoder.ExpectObject(p, "products")) decoder.String(p, "id", id);
            });
          });
    }
  }
  error = decoder.Error();
  return decoder.Ok();
}

ProductTemplateCatalog loadProductInfo() {
  // products.json allows the per-user copy.
  return decodeDataFile<ProductTemplateCatalog>(
      readDataFile(productTemplateDefinitionFile, true, "product list"), DecodeProductInfo,
      "This was a problem parsing the product template mapper");
}

std::vector<ProductCatalog> loadProductCatalog() {
  // product-catalog.json does not take a per-user copy, so such a file is ignored.
  return decodeDataFile<std::vector<ProductCatalog>>(
      readDataFile(productCatalogFile, false, "product catalog"), DecodeProductCatalog,
      "This was a problem parsing the product catalog");
}

std::string getFmwVersion(const wls::Domain& domain) {
  // ConfigurationVersion wins over DomainVersion whenever it is set.
  std::string version =
      domain.ConfigurationVersion.empty() ? domain.DomainVersion : domain.ConfigurationVersion;
  if (version == "10.3.6.0") {
    const auto& components = domain.DomainInfo.InstallCompRef;
    bool patchSet5 = std::any_of(components.begin(), components.end(), [](const auto& component) {
      return component.Version.starts_with("11.1.1.6");
    });
    return patchSet5 ? "11.1.1.6.0" : "11.1.1.7.0";
  }
  if (version == "10.3.5.0") return "11.1.1.5.0";
  if (version == "10.3.4.0") return "11.1.1.4.0";
  return version;
}

FoundProducts determineProducts(const wls::Domain& domain, const wls::DomainInfo& domain_info,
                                const ProductTemplateCatalog& product_info,
                                const std::string& fmwVersion) {
  FoundProducts found;
  auto markFound = [&](const std::string& id) { found[id] = displayName(product_info, id); };
  // A template reference finds a product when its location ends with a mapping suffix, its version
  // starts with one of the listed prefixes and its name equals the product's display name.
  // Repeated matches of one id collapse into one map entry.
  for (const wls::ExtentionTemplateRef& reference : domain_info.ExtentionTemplateRef) {
    for (const auto& [suffix, details] : product_info.ProductTemplate) {
      if (reference.Location.ends_with(suffix) &&
          startsWithAny(reference.Version, details.Versions) &&
          reference.Name == displayName(product_info, details.ID)) {
        markFound(details.ID);
      }
    }
  }
  for (const wls::InstallCompRef& component : domain_info.InstallCompRef) {
    // Install components are looked up by exact name, then need a matching version prefix.
    auto it = product_info.ComponentReference.find(component.Name);
    if (it != product_info.ComponentReference.end() &&
        startsWithAny(component.Version, it->second.Versions)) {
      markFound(it->second.ID);
    }
  }
  // 11g PS3 and PS4 domains carry no template of the policy manager.
  bool olderRelease = fmwVersion.starts_with("11.1.1.4") || fmwVersion.starts_with("11.1.1.5");
  // The policy manager counts only when the wsm-pm deployment exists and a wsm cluster is
  // discovered.
  if (olderRelease && domain.FindAppDeployment("wsm-pm") &&
      !cluster_gen::DiscoverClusterName(domain, "wsm").empty()) {
    markFound("wsm");
  }
  return found;
}

std::string determineProductCatalog(const FoundProducts& found,
                                    const std::vector<ProductCatalog>& catalogs,
                                    const std::string& fmwVersion) {
  // Catalogs and their versions are tried in file order. The first version equal to fmwVersion
  // that lists any found id decides; display names play no part.
  for (const ProductCatalog& catalog : catalogs) {
    for (const CatalogVersion& version : catalog.Versions) {
      if (version.ID != fmwVersion) continue;
      if (std::any_of(version.Products.begin(), version.Products.end(),
                      [&](const std::string& id) { return found.contains(id); })) {
        return catalog.ID;
      }
    }
  }
  // Any miss, including no found products, falls back to wls.
  return "wls";
}

Fragments Generate(const wls::Domain& domain, bool soacs, const std::string& domainHome,
                   GeneratedVars& generatedVars) {
  ProductTemplateCatalog productInfo = loadProductInfo();
  wls::DomainInfo domainInfo = wls::LoadDomainInfo(domainHome);
  std::string fmwVersion = getFmwVersion(domain);
  FoundProducts found = determineProducts(domain, domainInfo, productInfo, fmwVersion);
  // The catalog is chosen from every found product, before productClusterFragments drops those
  // without a cluster. A domain can therefore keep no product yet still get a product catalog.
  std::string catalog = determineProductCatalog(found, loadProductCatalog(), fmwVersion);
  Fragments fragments = productClusterFragments(domain, soacs, found, generatedVars);
  return getProductClusterData(domain, std::move(fragments), generatedVars, fmwVersion, catalog);
}

}  // namespace product_gen
