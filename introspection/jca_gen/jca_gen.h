#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "introspection/wls/wls.h"

// The outbound connection instances of a domain's JCA resource adapters (deployments named
// "...Adapter" or "iwafjca"), read from their deployment plans and written as blueprint node
// templates of type "zqj.wls.JcaAdapter". Also finds the middleware home from the deployments.
namespace jca_gen {

// `input` with every "JCA_PLACEHOLDER" replaced by Generate(domain, domainHome).
std::string Replace(const std::string& input, const wls::Domain& domain,
                    const std::string& domainHome);

// The node-template members ("key":{...}, each followed by a comma) of every adapter of the
// domain (read from `domainHome`) with at least one connection instance; empty when there is
// none. String values are JSON-escaped and clear-text password properties are written as "?". An
// unreadable or malformed plan is reported and ends the process with status 255.
std::string Generate(const wls::Domain& domain, const std::string& domainHome);

// The three names of a connection-property assignment's XPath.
struct PropertyAssignment {
  std::string factoryInterface;
  std::string jndiName;
  std::string property;
  bool operator==(const PropertyAssignment&) const = default;
};

// Finds, anywhere in `xpath` and within one line, the shape
//   /weblogic-connector/outbound-resource-adapter/connection-definition-group/
//   [connection-factory-interface="F"]/connection-instance/[jndi-name="J"]/
//   connection-properties/properties/property/[name="P"]/value
// where F, J and P hold no line feed or carriage return but may hold quotes and brackets. Where
// several readings fit, the earliest start counts, then the longest F, then J, then P. Takes
// time linear in the length of `xpath`, whatever it holds.
std::optional<PropertyAssignment> MatchPropertyAssignment(std::string_view xpath);

// The middleware home: the part before "/oracle_common/" of the first deployment source path that
// holds it; empty when none does.
std::string DiscoverProductHome(const wls::Domain& domain);

}  // namespace jca_gen
