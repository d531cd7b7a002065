#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "introspection/wls/wls.h"

// Which Fusion Middleware products a domain carries, on which clusters, its Fusion Middleware
// version and the model server's product catalog that fits it; rendered as blueprint node
// templates and as entries of the introspection's table of generated variables.
namespace product_gen {

// The table of generated variables that the introspection driver owns and passes in.
using GeneratedVars = std::map<std::string, std::string>;

struct ProductDetails {
  std::string ID;
  std::vector<std::string> Versions;  // version prefixes
};

// products.json, the product template mapping.
struct ProductTemplateCatalog {
  std::map<std::string, ProductDetails> ProductTemplate;     // "templates": template jar suffix
  std::map<std::string, ProductDetails> ComponentReference;  // "component-reference"
  std::map<std::string, std::string> Products;               // product id to display name
};

// One version of a catalog of product-catalog.json, with the ids of its products.
struct CatalogVersion {
  std::string ID;
  std::vector<std::string> Products;
};

struct ProductCatalog {
  std::string ID;
  std::string Name;
  std::vector<CatalogVersion> Versions;
};

// Found products: product id to display name, visited in id order.
using FoundProducts = std::map<std::string, std::string>;

// The three fragments of the blueprint. Each node is a JSON member followed by a comma.
struct Fragments {
  std::string products;   // admin server, RCU, the kept products, Java, Fusion Middleware
  std::string targeting;  // the kept products' quoted ids, each with a comma, then the admin's
  std::string clusters;   // one cluster node per kept product with a cluster
};

// Finds the products of the loaded `domain` at `domainHome` and fills `generatedVars`
// ("cluster.<cluster>.product", "targeting", "targeting.has-as"). `soacs` is the cloud-service
// variant, which leaves out the Service Bus. Reads products.json (per-user override directory,
// then working directory, then built in) and product-catalog.json (working directory, then built
// in); every failure is reported and ends the process with status 255.
Fragments Generate(const wls::Domain& domain, bool soacs, const std::string& domainHome,
                   GeneratedVars& generatedVars);

// The steps of Generate.
ProductTemplateCatalog loadProductInfo();
std::vector<ProductCatalog> loadProductCatalog();
std::string getFmwVersion(const wls::Domain& domain);
FoundProducts determineProducts(const wls::Domain& domain, const wls::DomainInfo& domain_info,
                                const ProductTemplateCatalog& product_info,
                                const std::string& fmwVersion);
std::string determineProductCatalog(const FoundProducts& found,
                                    const std::vector<ProductCatalog>& catalogs,
                                    const std::string& fmwVersion);

// Decoders of the two data files; false and the reason on failure.
bool DecodeProductInfo(const core::json::Value& document, ProductTemplateCatalog& productInfo,
                       std::string& error);
bool DecodeProductCatalog(const core::json::Value& document, std::vector<ProductCatalog>& catalogs,
                          std::string& error);

}  // namespace product_gen
