#pragma once

#include <map>
#include <string>
#include <string_view>

#include "introspection/wls/wls.h"

// The data-source generator: node templates of type "zqj.wls.JdbcDataSource" made by the
// stylesheet jdbc2vorq.xslt from the descriptors under config/jdbc, for the blueprint (in full)
// and for the platform model (id, name, type, user name and URL only).
namespace jdbc_gen {

// Set by the introspection driver before each call.
extern const wls::Domain* Domain;  // the loaded domain, its data sources with their descriptors
extern bool Computed;              // include the product data sources

// The stylesheet's file name in the working directory, "jdbc2vorq.xslt".
extern const std::string jdbcXslt;

// Data sources that belong to the Fusion Middleware products (exact, case-sensitive names).
bool IsProductDS(std::string_view name);

struct Generated {
  std::string blueprint;  // node templates, each followed by a comma; empty without data sources
  std::string model;      // their model form, sorted by key, ending in a comma; or empty
};

// Transforms the descriptors of all data sources in one run of the XSLT processor, in config.xml
// order, each with its targets from config.xml. With `Computed` off the product data sources are
// left out, and the first of them with a URL sets "rcu.url" and "rcu.prefix" in `generatedVars`.
// Failures end the process (status 255, or 1 when the processor run fails).
Generated Generate(const std::string& domainHome,
                   std::map<std::string, std::string>& generatedVars);

struct Replaced {
  std::string text;   // the input with every "JDBC_PLACEHOLDER" replaced by the blueprint text
  std::string model;  // the model text of Generate
};
Replaced Replace(const std::string& input, const std::string& domainHome,
                 std::map<std::string, std::string>& generatedVars);

// The model form of a blueprint text (see Generated::model).
std::string generateModelChanges(const std::string& blueprint);

}  // namespace jdbc_gen
