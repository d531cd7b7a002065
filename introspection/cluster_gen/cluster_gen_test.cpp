/*
 * Tests DiscoverClusterName on small hand-built domains, each server placed in a cluster and at
 * most one server group, and then on fixture domains read from disk. The hand-built cases cover
 * group order, ESS sharing a cluster, and the ways wsm-pm's target list is reduced.
 */
#include "introspection/cluster_gen/cluster_gen.h"

#include <gtest/gtest.h>

#include "core/files.h"
#include "introspection/wls/testing.h"

namespace cluster_gen {
namespace {

using wls::testing::ExpectExit;
using wls::testing::FixtureDomain;

// One server, the cluster it belongs to ("" for none) and the server group it is listed in.
struct Placement {
  std::string server;
  std::string cluster;
  std::string serverGroup;  // empty: in no server group
};

// Builds only what the discovery reads: servers with clusters, one server group per placed server,
// the admin server name and, when `wsmTargets` is given, a wsm-pm deployment targeted there.
wls::Domain domainOf(const std::vector<Placement>& placements, const char* wsmTargets = nullptr,
                     const std::string& adminServerName = "AdminServer") {
  wls::Domain domain;
  domain.AdminServerName = adminServerName;
  for (const Placement& p : placements) {
    domain.Server.push_back({p.server, p.cluster, ""});
    if (!p.serverGroup.empty()) {
      domain.ConfigGroups.ServerGroup.push_back({p.serverGroup, "false", "true", p.server});
    }
  }
  if (wsmTargets) domain.AppDeployment.push_back({"wsm-pm", "", "", "", wsmTargets});
  return domain;
}

TEST(DiscoverClusterName, FollowsTheServerGroupsOfEachProductInOrder) {
  // soa1's empty cluster makes SOA fall through to the ONLY group. OSB has nothing in
  // OSB-MGD-SVRS, so OSB-MGD-SVRS-ONLY wins over the COMBINED group listed after it. BAM is found
  // only through its second group.
  wls::Domain domain = domainOf({{"soa1", "", "SOA-MGD-SVRS"},
                                 {"soa2", "soa_cluster", "SOA-MGD-SVRS-ONLY"},
                                 {"osb1", "osb_only", "OSB-MGD-SVRS-ONLY"},
                                 {"osb2", "osb_combined", "OSB-MGD-SVRS-COMBINED"},
                                 {"bam1", "bam_cluster", "BAM12-MGD-SVRS-ONLY"}});
  EXPECT_EQ(DiscoverClusterName(domain, "soa"), "soa_cluster");
  EXPECT_EQ(DiscoverClusterName(domain, "bpm"), "soa_cluster");
  EXPECT_EQ(DiscoverClusterName(domain, "osb"), "osb_only");
  EXPECT_EQ(DiscoverClusterName(domain, "bam"), "bam_cluster");
  // No server is in ESS-MGD-SVRS, and no wsm-pm deployment is given.
  EXPECT_EQ(DiscoverClusterName(domain, "ess"), "");
  EXPECT_EQ(DiscoverClusterName(domain, "wsm"), "");
  // Product ids are compared exactly, so upper case matches nothing.
  EXPECT_EQ(DiscoverClusterName(domain, "SOA"), "");
  EXPECT_EQ(DiscoverClusterName(domain, "mft"), "");
}

TEST(DiscoverClusterName, TheSchedulerNeedsAClusterOfItsOwn) {
  const struct {
    const char* essCluster;
    const char* expected;
  } cases[] = {{"ess_cluster", "ess_cluster"}, {"soa_cluster", ""}, {"osb_cluster", ""}};
  for (const auto& c : cases) {
    wls::Domain domain = domainOf({{"soa1", "soa_cluster", "SOA-MGD-SVRS"},
                                   {"osb1", "osb_cluster", "OSB-MGD-SVRS"},
                                   {"ess1", c.essCluster, "ESS-MGD-SVRS"}});
    EXPECT_EQ(DiscoverClusterName(domain, "ess"), c.expected) << c.essCluster;
  }
}

TEST(DiscoverClusterName, PolicyManagerRunsOnTheOneTargetLeftOver) {
  const std::vector<Placement> products = {{"soa1", "soa_cluster", "SOA-MGD-SVRS"},
                                           {"bam1", "bam_cluster", "BAM-MGD-SVRS"}};
  const struct {
    const char* targets;
    const char* adminServerName;
    // `expected` is what remains of `targets` after the product clusters and both admin names are
    // removed.
    const char* expected;
  } cases[] = {
      {"AdminServer,wsm_cluster", "AdminServer", "wsm_cluster"},
      {"soa_cluster,bam_cluster,AdminServer", "AdminServer", ""},
      {"soa_cluster", "AdminServer", ""},
      {"wsm_cluster,wsm_cluster", "AdminServer", "wsm_cluster"},
      {"soa_cluster, AdminServer", "AdminServer", " AdminServer"},
      {"admin,wsm_server1", "admin", "wsm_server1"},
      {"AdminServer,wsm_cluster", "admin", "wsm_cluster"},
      {"", "AdminServer", ""},
  };
  for (const auto& c : cases) {
    wls::Domain domain = domainOf(products, c.targets, c.adminServerName);
    EXPECT_EQ(DiscoverClusterName(domain, "wsm"), c.expected) << c.targets;
  }
  // With no wsm-pm deployment the result is empty, whatever the targets would have been.
  EXPECT_EQ(DiscoverClusterName(domainOf(products), "wsm"), "");
}

TEST(DiscoverClusterName, AmbiguousPolicyManagerTargetsEndWithStatusOne) {
  wls::Domain domain =
      domainOf({{"soa1", "soa_cluster", "SOA-MGD-SVRS"}}, "wsm_b,soa_cluster,wsm_a,AdminServer");
  EXPECT_EQ(ExpectExit(1, [&] { DiscoverClusterName(domain, "wsm"); }),
            "Unexpected targets found for wsm-pm map[wsm_a:true wsm_b:true]");
}

TEST(DiscoverClusterName, FindsTheProductClustersOfTheFixtureDomains) {
  // LoadDomain reads a whole domain home, config groups included.
  wls::Domain soaOsb = wls::LoadDomain(FixtureDomain("soa-osb-12213_domain"));
  EXPECT_EQ(DiscoverClusterName(soaOsb, "soa"), "soa_cluster");
  EXPECT_EQ(DiscoverClusterName(soaOsb, "bpm"), "soa_cluster");
  EXPECT_EQ(DiscoverClusterName(soaOsb, "osb"), "osb_cluster");
  EXPECT_EQ(DiscoverClusterName(soaOsb, "wsm"), "");
  EXPECT_EQ(DiscoverClusterName(soaOsb, "bam"), "");

  wls::Domain soa11g = wls::LoadDomain(FixtureDomain("soa-11117_domain"));
  // No SOA group yields a cluster here, yet wsm-pm's targets do, so wsm resolves to soa_cluster.
  EXPECT_EQ(DiscoverClusterName(soa11g, "soa"), "");
  EXPECT_EQ(DiscoverClusterName(soa11g, "wsm"), "soa_cluster");

  // Without config groups nothing is known about the product clusters, so wsm-pm's cluster counts.
  std::string text, error;
  ASSERT_TRUE(
      core::ReadFile(FixtureDomain("soa12213-cfl_domain") + "/config/config.xml", text, error));
  wls::Domain cfl;
  // ParseDomain reads config.xml alone, so ConfigGroups stays empty and every product cluster is
  // "".
  ASSERT_TRUE(wls::ParseDomain(text, cfl, error)) << error;
  EXPECT_EQ(DiscoverClusterName(cfl, "wsm"), "soa_cluster");
}

}  // namespace
}  // namespace cluster_gen
