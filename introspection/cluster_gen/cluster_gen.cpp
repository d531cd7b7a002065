/*
 * Finds which WebLogic cluster runs a product. A product's server group leads to its server
 * (config groups), and that server leads to its cluster (domain). Each product has an ordered list
 * of groups, and the first group that yields a non-empty cluster wins. ESS is then rejected when
 * its cluster is SOA's or OSB's. The policy manager is found instead from the targets of wsm-pm,
 * minus the product clusters and the admin server names. More than one leftover target prints the
 * candidates and throws Exit{1}.
 */
#include "introspection/cluster_gen/cluster_gen.h"

#include <initializer_list>
#include <set>

#include "core/console.h"
#include "core/exit.h"

namespace cluster_gen {

namespace {

std::string findServer(const wls::Domain& domain, std::string_view serverGroup) {
  return domain.ConfigGroups.FindServerInServerGroup(serverGroup);
}

std::string findCluster(const wls::Domain& domain, std::string_view serverName) {
  return domain.FindClusterForServer(serverName);
}

// The cluster of the first of `serverGroups` whose server belongs to one.
std::string clusterOfGroups(const wls::Domain& domain,
                            std::initializer_list<std::string_view> serverGroups) {
  for (std::string_view group : serverGroups) {
    std::string cluster = findCluster(domain, findServer(domain, group));
    // An empty cluster (no server in the group, or a server outside any cluster) falls through to
    // the next group.
    if (!cluster.empty()) return cluster;
  }
  return std::string();
}

std::string findSOACluster(const wls::Domain& domain) {
  return clusterOfGroups(domain, {"SOA-MGD-SVRS", "SOA-MGD-SVRS-ONLY"});
}

std::string findBAMCluster(const wls::Domain& domain) {
  return clusterOfGroups(domain, {"BAM-MGD-SVRS", "BAM12-MGD-SVRS-ONLY"});
}

std::string findOSBCluster(const wls::Domain& domain) {
  // The order decides ties: a domain with both an ONLY and a COMBINED group reports the ONLY
  // group's cluster.
  return clusterOfGroups(domain, {"OSB-MGD-SVRS", "OSB-MGD-SVRS-ONLY", "OSB-MGD-SVRS-COMBINED"});
}

// The scheduler has a cluster of its own only when it does not share SOA's or OSB's.
std::string findESSCluster(const wls::Domain& domain) {
  std::string cluster = clusterOfGroups(domain, {"ESS-MGD-SVRS"});
  // With ESS servers in soa_cluster this yields "". When no ESS cluster is found, "" equals
  // neither a found SOA cluster nor a found OSB cluster, so "" is returned anyway.
  if (cluster == findSOACluster(domain) || cluster == findOSBCluster(domain)) return std::string();
  return cluster;
}

// No trimming is done and duplicates collapse: "a, b,a" gives {" b", "a"}, and "" gives {""}.
std::set<std::string> splitTargets(const std::string& targets) {
  std::set<std::string> names;
  size_t start = 0;
  for (size_t comma; (comma = targets.find(',', start)) != std::string::npos; start = comma + 1) {
    names.insert(targets.substr(start, comma - start));
  }
  names.insert(targets.substr(start));
  return names;
}

[[noreturn]] void failAmbiguous(const std::set<std::string>& targets) {
  std::string shown = "map[";
  for (const std::string& target : targets) {
    // "map[" is 4 characters long, so a size above 4 means one target is already written and needs
    // a separating blank.
    if (shown.size() > 4) shown += " ";
    shown += target + ":true";
  }
  core::Print("Unexpected targets found for wsm-pm " + shown + "]");
  throw core::Exit{1};
}

// The policy manager runs wherever wsm-pm is targeted, apart from the product clusters and the
// administration server.
std::string findWSMCluster(const wls::Domain& domain) {
  const wls::AppDeployment* wsmPm = domain.FindAppDeployment("wsm-pm");
  if (!wsmPm) return std::string();
  // An unfound product cluster is "", so it also erases any empty piece of the target list, such
  // as the one that "" splits into.
  const std::string excluded[] = {findSOACluster(domain), findOSBCluster(domain),
                                  findBAMCluster(domain), "AdminServer", domain.AdminServerName};
  std::set<std::string> kept = splitTargets(wsmPm->Target);
  for (const std::string& name : excluded) kept.erase(name);
  if (kept.size() > 1) failAmbiguous(kept);
  // The set is sorted, so with a single survivor begin() is that name.
  return kept.empty() ? std::string() : *kept.begin();
}

}  // namespace

// The ids are matched exactly and case-sensitively; "bpm" shares SOA's groups, and any other id
// yields "".
std::string DiscoverClusterName(const wls::Domain& domain, std::string_view product) {
  if (product == "soa" || product == "bpm") return findSOACluster(domain);
  if (product == "osb") return findOSBCluster(domain);
  if (product == "bam") return findBAMCluster(domain);
  if (product == "ess") return findESSCluster(domain);
  if (product == "wsm") return findWSMCluster(domain);
  return std::string();
}

}  // namespace cluster_gen
