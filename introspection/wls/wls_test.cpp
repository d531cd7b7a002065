/*
 * Tests the domain reader against fixture domain homes in the source tree and against small
 * domains written into scratch directories. The fixture tests check values from every file
 * LoadDomain reads and the finders on them. The scratch tests build config.xml, domain-info.xml,
 * config-groups.xml and jdbc descriptors to check descriptor matching, tolerated missing files,
 * and the exact message and status 255 of each failure. Further tests call ParseDomain and
 * ParseJdbcDataSource directly, and the last one checks password masking case by case.
 */
#include "introspection/wls/wls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "introspection/common/testing.h"
#include "introspection/wls/testing.h"

namespace wls {
namespace {

using common::testing::ScratchWorkDir;
using testing::CopyFixtureDomain;
using ::testing::ElementsAre;
using testing::ExpectExit;
using ::testing::Field;
using testing::FixtureDomain;

// This is enough for ParseDomainInfo, which takes any root. writeDomain needs it because
// LoadDomain fails without domain-info.xml.
const char* const minimalDomainInfo = "<domain-info/>";

// A domain home holding just the given config.xml and an empty domain-info.xml.
std::string writeDomain(const ScratchWorkDir& dir, const std::string& configXml) {
  dir.Write("config/config.xml", configXml);
  dir.Write("init-info/domain-info.xml", minimalDomainInfo);
  return dir.Path();
}

// The descriptor carries a single "user" property. The url argument lets a test tell apart two
// descriptors that share a name.
std::string jdbcDescriptor(const std::string& name, const std::string& url = "jdbc:x") {
  return "<jdbc-data-source "
         "xmlns='http://xmlns.oracle.com/weblogic/jdbc-data-source'><name>" +
         name + "</name><jdbc-driver-params><url>" + url +
         "</url><properties><property><name>user</name><value>u</value></"
         "property>"
         "</properties></jdbc-driver-params></jdbc-data-source>";
}

TEST(LoadDomain, ReadsTheSoaOsbFixtureWithInitInfoAndDataSources) {
  // This fixture exercises every source LoadDomain combines: config.xml, both init-info files, and
  // descriptors that match each of its resources.
  Domain domain = LoadDomain(FixtureDomain("soa-osb-12213_domain"));
  EXPECT_EQ(domain.AdminServerName, "AdminServer");
  EXPECT_EQ(domain.ConfigurationVersion, "12.2.1.3.0");
  EXPECT_EQ(domain.DomainVersion, "12.2.1.3.0");
  EXPECT_EQ(domain.AppDeployment.size(), 9u);
  EXPECT_EQ(domain.JmsSystemResource.size(), 7u);
  ASSERT_EQ(domain.Server.size(), 5u);
  EXPECT_EQ(domain.FindClusterForServer("soa_server1"), "soa_cluster");
  EXPECT_EQ(domain.FindClusterForServer("AdminServer"), "");
  EXPECT_EQ(domain.FindMachineForServer("osb_server2"), "soahost2");
  EXPECT_EQ(domain.FindListenAddressForMachine("adminhost"), "adminhost.example.com");

  const AppDeployment* fileAdapter = domain.FindAppDeployment("FileAdapter");
  ASSERT_NE(fileAdapter, nullptr);
  EXPECT_EQ(fileAdapter->PlanDir, "plans/FileAdapter");
  EXPECT_EQ(fileAdapter->PlanPath, "Plan_File.xml");
  EXPECT_EQ(fileAdapter->Target, "soa_cluster,osb_cluster");
  // A deployment without a plan-dir element reads as the empty text, not as a missing value.
  EXPECT_EQ(domain.FindAppDeployment("DbAdapter")->PlanDir, "");

  ASSERT_EQ(domain.JdbcSystemResource.size(), 16u);
  for (const JdbcSystemResource& resource : domain.JdbcSystemResource) {
    EXPECT_TRUE(resource.Details.has_value()) << resource.Name;
  }
  const JdbcSystemResource* soa = domain.FindDataSource("SOADataSource");
  ASSERT_NE(soa, nullptr);
  EXPECT_EQ(soa->Target, "soa_cluster,osb_cluster");
  EXPECT_EQ(soa->Details->File, "SOADataSource-jdbc.xml");
  EXPECT_EQ(soa->Details->Url,
            "jdbc:oracle:thin:@//soadb-scan.example.com:1521/soapdb.example.com");
  EXPECT_EQ(soa->Details->GetUsername(), "DEV_SOAINFRA");
  // The properties come out in document order, and the password property is kept among them.
  EXPECT_THAT(domain.FindDataSource("AppDS")->Details->Property,
              ElementsAre(Field(&Property::Name, "user"), Field(&Property::Name, "password"),
                          Field(&Property::Name, "oracle.jdbc.ReadTimeout")));

  const JmsSystemResource* module =
      domain.FindJmsModuleFromFileDescriptor("jms/appsafmodule-jms.xml");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->Name, "AppSafModule");

  EXPECT_EQ(domain.DomainInfo.DomainTemplateRef.Version, "12.2.1.3.0");
  EXPECT_EQ(domain.DomainInfo.Javahome, "/u01/app/oracle/product/jdk1.8.0_171");
  EXPECT_EQ(domain.DomainInfo.Xmlns, "http://xmlns.oracle.com/cie/domain-info");
  EXPECT_EQ(domain.DomainInfo.MessagingType, "JMS");
  ASSERT_EQ(domain.DomainInfo.ExtentionTemplateRef.size(), 6u);
  EXPECT_EQ(domain.DomainInfo.ExtentionTemplateRef[3].Name, "Oracle SOA Suite");
  EXPECT_EQ(domain.DomainInfo.InstallCompRef[2].Product_home, "/u01/app/oracle/product/fmw/osb");

  const ConfigGroups& groups = domain.ConfigGroups;
  EXPECT_EQ(groups.ServerGroup.size(), 5u);
  EXPECT_EQ(groups.FindServerInServerGroup("SOA-MGD-SVRS-ONLY"), "soa_server2");
  // FindServerInServerGroup returns text rather than a pointer, so this empty answer looks the
  // same as the answer for an unknown group name.
  EXPECT_EQ(groups.FindServerInServerGroup("SOA-MGD-SVRS"), "");
  ASSERT_EQ(groups.Group.size(), 4u);
  EXPECT_EQ(groups.Group[1].JmsSystemResource[0].ManualTargeting, "false");
  EXPECT_EQ(groups.Group[2].ShutdownClass[0].Name, "OSBShutdownClass");
  EXPECT_THAT(groups.AppSvcGroup,
              ElementsAre("WSMPM-MAN-SVC", "SOA-MGD-SVC", "UMS-MGD-SVC", "OSB-MGD-SVC"));
  EXPECT_EQ(groups.TargetServerGroup.size(), 3u);
}

TEST(LoadDomain, An11gDomainWithoutConfigGroupsHasEmptyGroups) {
  ::testing::internal::CaptureStdout();
  Domain domain = LoadDomain(FixtureDomain("soa-11117_domain"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(domain.DomainVersion, "10.3.6.0");
  EXPECT_TRUE(domain.ConfigGroups.ServerGroup.empty());
  EXPECT_TRUE(domain.ConfigGroups.Group.empty());
  EXPECT_EQ(domain.DomainInfo.InstallCompRef[1].Name, "oracle.integration.soainfra");
  EXPECT_EQ(domain.FindDataSource("OrderDS")->Details->Property[1].Name, "PASSWORD");
}

TEST(LoadDomain, RealDomainsNeedTheirDomainInfoAndKeepUnmatchedDescriptorsApart) {
  ScratchWorkDir dir;
  std::string cfl = CopyFixtureDomain("soa12213-cfl_domain", dir.Path());
  // A copied fixture without domain-info.xml fails before anything else is checked. After a
  // minimal one is written the load succeeds, and none of the 16 resources receives Details.
  EXPECT_EQ(ExpectExit(255, [&] { LoadDomain(cfl); }),
            "Error reading domain-info.xml file: open " + cfl +
                "/init-info/domain-info.xml: no such file or directory");

  dir.Write("soa12213-cfl_domain/init-info/domain-info.xml", minimalDomainInfo);
  Domain domain = LoadDomain(cfl);
  EXPECT_EQ(domain.JdbcSystemResource.size(), 16u);
  for (const JdbcSystemResource& resource : domain.JdbcSystemResource) {
    EXPECT_FALSE(resource.Details.has_value());
  }
  EXPECT_EQ(domain.FindClusterForServer("ess_server2"), "ess_cluster");
  EXPECT_EQ(domain.FindAppDeployment("wsm-pm")->Target, "soa_cluster,AdminServer");

  std::string onprem = CopyFixtureDomain("wls12214-operator-onprem_domain", dir.Path());
  dir.Write("wls12214-operator-onprem_domain/init-info/domain-info.xml", minimalDomainInfo);
  // Assigning to the same Domain replaces every field, so nothing from the previous load remains.
  domain = LoadDomain(onprem);
  ASSERT_EQ(domain.Server.size(), 1u);
  EXPECT_EQ(domain.FindListenAddressForMachine("machine_1"), "");
  ASSERT_EQ(domain.JdbcSystemResource.size(), 1u);
  EXPECT_EQ(domain.JdbcSystemResource[0].Details->File, "testDatasource-3399-jdbc.xml");
  EXPECT_EQ(domain.JdbcSystemResource[0].Details->GetUsername(), "scott");
}

TEST(LoadDomain, AttachesDescriptorsByNameInFileOrderAndSkipsOtherFiles) {
  ScratchWorkDir dir;
  std::string home = writeDomain(dir,
                                 "<domain><jdbc-system-resource><name>A</name>"
                                 "</jdbc-system-resource><jdbc-system-resource><name>B</name>"
                                 "</jdbc-system-resource><jdbc-system-resource><name>A</name>"
                                 "</jdbc-system-resource></domain>");
  // The files are written out of byte order to show that sorting, not creation order, decides. a1
  // is applied and then a2, so the first A ends with url "second". The third resource, also named
  // A, gets nothing because only the first match is filled. The ".XML" and ".bak" files are
  // skipped, so B stays empty, and the orphan is parsed and dropped.
  dir.Write("config/jdbc/a2-jdbc.xml", jdbcDescriptor("A", "second"));
  dir.Write("config/jdbc/a1-jdbc.xml", jdbcDescriptor("A", "first"));
  dir.Write("config/jdbc/orphan-jdbc.xml", jdbcDescriptor("Nobody"));
  dir.Write("config/jdbc/b-jdbc.XML", jdbcDescriptor("B"));
  dir.Write("config/jdbc/b-jdbc.xml.bak", jdbcDescriptor("B"));

  Domain domain = LoadDomain(home);
  EXPECT_EQ(domain.JdbcSystemResource[0].Details->Url, "second");
  EXPECT_EQ(domain.JdbcSystemResource[0].Details->File, "a2-jdbc.xml");
  EXPECT_FALSE(domain.JdbcSystemResource[1].Details.has_value());
  EXPECT_FALSE(domain.JdbcSystemResource[2].Details.has_value());
}

TEST(LoadDomain, WithoutAJdbcDirectoryLoadsQuietly) {
  ScratchWorkDir dir;
  std::string home = writeDomain(dir,
                                 "<domain><jdbc-system-resource><name>A</"
                                 "name></jdbc-system-resource></domain>");
  ::testing::internal::CaptureStdout();
  // Without config/jdbc the listing fails without a message, so nothing is printed and the
  // resource stays without Details.
  Domain domain = LoadDomain(home);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(domain.JdbcSystemResource[0].Details.has_value());
}

TEST(LoadDomain, ReportsUnreadableAndMalformedFilesWithStatus255) {
  struct Case {
    const char* file;
    const char* content;
    const char* expectedStart;
  };
  // Each case writes one bad file into an otherwise valid domain home, reaching each parse step of
  // LoadDomain in turn. Every parse failure message ends with a line break.
  const Case cases[] = {
      {"config/config.xml", "", "This was a problem parsing the domain\nXML syntax error"},
      {"config/config.xml", "<domains/>",
       "This was a problem parsing the domain\nexpected element type <domain> "
       "but have <domains>\n"},
      {"config/config.xml",
       "<domain xmlns=\"http://www.bea.com/ns/weblogic/920/domain\"><name>d</name></domain>",
       "This was a problem parsing the domain\n<domain> is in namespace "
       "\"http://www.bea.com/ns/weblogic/920/domain\" but only "
       "\"http://xmlns.oracle.com/weblogic/domain\" is read\n"},
      {"config/config.xml", "<?xml version='1.0' encoding='windows-1252'?><domain/>",
       "This was a problem parsing the domain\nxml: encoding \"windows-1252\" "
       "declared"},
      {"init-info/domain-info.xml", "<domain-info>",
       "This was a problem parsing the product template mapper\nXML syntax "
       "error"},
      {"init-info/config-groups.xml", "<a></b>",
       "This was a problem parsing the config groups\nXML syntax error"},
      {"config/jdbc/bad-jdbc.xml", "<jdbc-data-source>",
       "This was a problem parsing a data source\nXML syntax error"},
  };
  for (const Case& c : cases) {
    // A fresh scratch directory per case keeps one case's bad file from affecting the next.
    ScratchWorkDir dir;
    std::string home = writeDomain(dir, "<domain/>");
    dir.Write(c.file, c.content);
    std::string printed = ExpectExit(255, [&] { LoadDomain(home); });
    EXPECT_THAT(printed, ::testing::StartsWith(c.expectedStart)) << c.file;
    EXPECT_TRUE(printed.ends_with("\n")) << c.file;
  }
}

TEST(LoadDomain, ReadFailuresNameTheFileWithoutALineBreak) {
  ScratchWorkDir dir;
  // Read failures, unlike parse failures, end without a line break. An empty scratch directory has
  // no config.xml, so the very first read fails.
  EXPECT_EQ(
      ExpectExit(255, [&] { LoadDomain(dir.Path()); }),
      "Error reading file: open " + dir.Path() + "/config/config.xml: no such file or directory");

  std::string home = writeDomain(dir, "<domain/>");
  // A directory in place of config-groups.xml does not count as missing, so the read itself fails
  // and names the path.
  std::filesystem::create_directories(home + "/init-info/config-groups.xml");
  EXPECT_EQ(ExpectExit(255, [&] { LoadDomain(home); }),
            "Error reading file: read " + home + "/init-info/config-groups.xml: is a directory");
}

TEST(LoadDomain, AcceptsAnyRootForTheInitInfoFiles) {
  ScratchWorkDir dir;
  std::string home = writeDomain(dir, "<domain/>");
  // The init-info roots are not checked. The server-name " b " shows that the last value wins and
  // is kept untrimmed.
  dir.Write("init-info/domain-info.xml", "<x javahome='/j'><extention-template-ref name='n'/></x>");
  dir.Write("init-info/config-groups.xml",
            "<y><domain-topology><server-group name='G'><server-name>a</server-name>"
            "<server-name> b </server-name></server-group></domain-topology></y>");
  Domain domain = LoadDomain(home);
  EXPECT_EQ(domain.DomainInfo.Javahome, "/j");
  EXPECT_EQ(domain.DomainInfo.ExtentionTemplateRef[0].Name, "n");
  EXPECT_EQ(domain.ConfigGroups.FindServerInServerGroup("G"), " b ");
}

TEST(ParseDomain, ReadsTheDomainNamespaceOrNoneAndRefusesAnyOther) {
  const std::string current = "http://xmlns.oracle.com/weblogic/domain";
  const std::string old = "http://www.bea.com/ns/weblogic/920/domain";
  struct Case {
    std::string text;
    std::string error;  // "" when the document is read
    std::string read;   // the namespace of a document read
  };
  // The cases cover a default namespace, a prefixed root whose prefix binds the accepted namespace
  // while the default names another, no namespace at all, and three refusals. Refused cases list
  // only text and error, so their read field stays empty.
  for (const Case& c : std::vector<Case>{
           {"<domain xmlns='" + current + "'><name>d</name></domain>", "", current},
           {"<w:domain xmlns:w='" + current + "' xmlns='" + old + "'><w:name>d</w:name></w:domain>",
            "", current},
           {"<domain><name>d</name></domain>", "", ""},
           {"<domain xmlns='" + old + "'><name>d</name></domain>", old},
           {"<w:domain xmlns:w='" + old + "' xmlns='" + current + "'><name>d</name></w:domain>",
            old},
           {"<domain xmlns='urn:other'><name>d</name></domain>", "urn:other"},
       }) {
    Domain domain;
    std::string error;
    if (c.error.empty()) {
      EXPECT_TRUE(ParseDomain(c.text, domain, error)) << c.text << ": " << error;
      EXPECT_EQ(domain.Namespace, c.read) << c.text;
    } else {
      EXPECT_FALSE(ParseDomain(c.text, domain, error)) << c.text;
      EXPECT_EQ(error, "<domain> is in namespace \"" + c.error + "\" but only \"" + current +
                           "\" is read");
    }
  }
}

TEST(Finders, AnswerWithTheFirstMatchAndCompareExactly) {
  Domain domain;
  std::string error;
  // Duplicate names show that the first match wins even when it lacks the asked-for value. The
  // first machine m has no listen address, so "late" is never reached. "S" against "s" shows the
  // comparison is case-sensitive.
  ASSERT_TRUE(
      ParseDomain("<domain><server><name>s</name><cluster>first</cluster></server>"
                  "<server><name>s</name><cluster>second</cluster></server>"
                  "<server><name>S2</name><machine>m</machine></server>"
                  "<machine><name>m</name></machine><machine><name>m</name>"
                  "<node-manager><listen-address>late</listen-address></node-manager>"
                  "</machine></domain>",
                  domain, error))
      << error;
  EXPECT_EQ(domain.FindClusterForServer("s"), "first");
  EXPECT_EQ(domain.FindClusterForServer("S"), "");
  EXPECT_EQ(domain.FindMachineForServer("S2"), "m");
  EXPECT_EQ(domain.FindListenAddressForMachine("m"), "");
  EXPECT_EQ(domain.FindDataSource("x"), nullptr);
  EXPECT_EQ(domain.FindAppDeployment("x"), nullptr);
  EXPECT_EQ(domain.FindJmsModuleFromFileDescriptor("x"), nullptr);

  JdbcDataSource dataSource;
  // ParseJdbcDataSource takes any root, here <r>, and GetUsername does not match "User".
  ASSERT_TRUE(
      ParseJdbcDataSource("<r><name>d</name><jdbc-driver-params><properties><property><name>User</"
                          "name>"
                          "<value>u</value></property></properties></jdbc-driver-params></r>",
                          dataSource, error));
  EXPECT_EQ(dataSource.GetUsername(), "");
}

TEST(MaskClearTextPassword, HidesClearTextPasswordsOnly) {
  struct Case {
    const char* name;
    const char* value;
    const char* expected;
  };
  // The cases cover letter case in the name, "password" at the end of a longer name,
  // encrypted-shaped values kept as they are, malformed braces masked, an empty value kept, and
  // names without "password" left alone.
  const Case cases[] = {
      {"password", "welcome1", "?"},
      {"Password", "welcome1", "?"},
      {"oracle.net.wallet_PASSWORD", "secret", "?"},
      {"Password", "{AES}pxneJeInyMRziUdNLnnrZA6CBtjB0z5QjO/0Z2yJDNM=",
       "{AES}pxneJeInyMRziUdNLnnrZA6CBtjB0z5QjO/0Z2yJDNM="},
      {"password", "{3DES}abc=", "{3DES}abc="},
      {"password", "{not encrypted", "?"},
      {"password", "{}x", "?"},
      {"password", "", ""},
      {"Username", "weblogic", "weblogic"},
      {"passwd", "x", "x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MaskClearTextPassword(c.name, c.value), c.expected) << c.name << "=" << c.value;
  }
}

}  // namespace
}  // namespace wls
