#pragma once

#include <string>

// The outbound connection instances of a domain's JCA resource adapters (deployments named
// "...Adapter" or "iwafjca"), read from their deployment plans and written as blueprint node
// templates of type "zqj.wls.JcaAdapter". Also finds the middleware home from the deployments.
namespace jca_gen {

// `input` with every "JCA_PLACEHOLDER" replaced by Generate(domainHome).
std::string Replace(const std::string& input, const std::string& domainHome);

// The node-template members ("key":{...}, each followed by a comma) of every adapter with at
// least one connection instance; empty when there is none. String values are JSON-escaped and
// clear-text password properties are written as "?". An unreadable or malformed config.xml or
// plan is reported and ends the process with status 255.
std::string Generate(const std::string& domainHome);

// The middleware home: the part before "/oracle_common/" of the first deployment source path that
// holds it; empty when none does. Ends the process like Generate when config.xml is unusable.
std::string DiscoverProductHome(const std::string& domainHome);

}  // namespace jca_gen
