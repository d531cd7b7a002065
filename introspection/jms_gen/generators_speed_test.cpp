// Measures what running the data-source and JMS stylesheets once over all descriptors saves
// against one processor run per descriptor, on a generated domain with 40 data sources and 20 JMS
// modules. Not part of the regular suite (it takes a minute); run it with
//   build/introspection/jms_gen/introspection_generators_speed_test --gtest_also_run_disabled_tests
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "introspection/common/assets.h"
#include "introspection/common/testing.h"
#include "introspection/common/xslt.h"
#include "introspection/jdbc_gen/jdbc_gen.h"
#include "introspection/jms_gen/jms_gen.h"

namespace {

// Forty data sources and twenty modules give sixty descriptors, so the per-descriptor phase starts
// Java sixty times against two for the batched phase.
constexpr int kDataSources = 40;
constexpr int kJmsModules = 20;

// Builds the speed domain from fixture descriptors: the AppDS descriptor is copied once per data
// source with its name element changed, and the JMS descriptor is copied unchanged; each copy is
// registered in `domain`. Returns the domain home.
std::string generateDomain(const common::testing::ScratchWorkDir& dir, wls::Domain& domain) {
  const std::string fixture = "introspection/testdata/generators/resources_domain/config/";
  std::string jdbc = common::testing::SourceFile(fixture + "jdbc/AppDS-jdbc.xml");
  std::string jms = common::testing::SourceFile(fixture + "jms/b-app-jms.xml");
  for (int i = 0; i < kDataSources; ++i) {
    std::string name = "DS" + std::to_string(i);
    std::string file = name + "-jdbc.xml";
    std::string content = jdbc;
    // 18 is the length of "<name>AppDS</name>" (6 + 5 + 7), so exactly that element is replaced by
    // the new name.
    content.replace(content.find("<name>AppDS</name>"), 18, "<name>" + name + "</name>");
    dir.Write("speed_domain/config/jdbc/" + file, content);
    domain.JdbcSystemResource.push_back(
        {.Name = name,
         .Target = "cluster",
         .Details = wls::JdbcDataSource{.File = file, .Name = name}});
  }
  for (int i = 0; i < kJmsModules; ++i) {
    std::string file = "module" + std::to_string(i) + "-jms.xml";
    dir.Write("speed_domain/config/jms/" + file, jms);
    // The JMS copies are identical; each module differs only by the name the generator puts in
    // place of its placeholder.
    domain.JmsSystemResource.push_back({"Module" + std::to_string(i), "jms/" + file});
  }
  return dir.Path() + "/speed_domain";
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(GeneratorsSpeed, DISABLED_OneProcessorRunPerStylesheet) {
  common::testing::ScratchWorkDir dir;
  common::PrepareSaxon();
  wls::Domain domain;
  std::string home = generateDomain(dir, domain);
  jdbc_gen::Domain = &domain;
  jdbc_gen::Computed = true;
  jms_gen::Domain = &domain;
  // Both stylesheets are written before timing starts, so neither phase pays for writing them.
  common::EnsureAsset(jdbc_gen::jdbcXslt, "");
  common::EnsureAsset(jms_gen::jmsXslt, "");

  common::testing::JavaStartCounter counter(dir.Path());
  auto start = std::chrono::steady_clock::now();
  std::map<std::string, std::string> vars;
  std::string jdbcText = jdbc_gen::Generate(home, vars).blueprint;
  std::string jmsText = jms_gen::Generate(home);
  double batched = secondsSince(start);
  // The counter keeps counting across phases, so the per-descriptor starts are taken as the
  // difference.
  int batchedStarts = counter.Starts();

  start = std::chrono::steady_clock::now();
  std::string jdbcSingle, jmsSingle;
  // Every resource built by `generateDomain` has `Details`, so dereferencing it here is sound.
  for (const wls::JdbcSystemResource& resource : domain.JdbcSystemResource) {
    jdbcSingle +=
        common::ProcessXsltJava(jdbc_gen::jdbcXslt, home + "/config/jdbc/" + resource.Details->File)
            .output;
  }
  for (const wls::JmsSystemResource& module : domain.JmsSystemResource) {
    jmsSingle +=
        common::ProcessXsltJava(jms_gen::jmsXslt, home + "/config/" + module.DescriptorFileName)
            .output;
  }
  double single = secondsSince(start);
  int singleStarts = counter.Starts() - batchedStarts;

  // One start per stylesheet in the batched phase, and one per descriptor in the other.
  EXPECT_EQ(batchedStarts, 2);
  EXPECT_EQ(singleStarts, kDataSources + kJmsModules);
  EXPECT_FALSE(jdbcText.empty());
  EXPECT_FALSE(jmsText.empty());
  std::cout << kDataSources << " data sources and " << kJmsModules << " JMS modules:\n"
            << "  one run per stylesheet:  " << batchedStarts << " Java starts, " << batched
            << " s\n"
            << "  one run per descriptor:  " << singleStarts << " Java starts, " << single
            << " s\n";
}

}  // namespace
