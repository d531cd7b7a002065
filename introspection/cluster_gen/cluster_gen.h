#pragma once

#include <string>
#include <string_view>

#include "introspection/wls/wls.h"

// Which WebLogic cluster of a domain runs a given Fusion Middleware product: found through the
// server groups that the domain-creation tooling records, and for the policy manager through the
// targets of its wsm-pm deployment.
namespace cluster_gen {

// The cluster hosting `product` ("soa", "bpm", "osb", "bam", "ess" or "wsm"; exact ids) in
// `domain`, or the empty text when it has none. A wsm-pm deployment left on more than one
// candidate target is reported and ends the process with status 1.
std::string DiscoverClusterName(const wls::Domain& domain, std::string_view product);

}  // namespace cluster_gen
