// Documents nested as deep as the reader allows, through "introspect" and "check" as a user runs
// them: the built program in a scratch working directory, with the real Java and XSLT processor.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/testing.h"
#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;
using e2e::Outcome;
using e2e::ReadText;
using e2e::WriteText;

const std::string kDomain =
    fs::path(VORQ_SOURCE_DIR) / "introspection/testdata/domains/soa-osb-12213_domain";

std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

class DeepDocuments : public ::testing::Test {
 protected:
  DeepDocuments() : root_("deep-documents"), work_(root_.path() / "work") {
    fs::create_directories(work_);
  }

  // Runs the agent with a stack of 1 MiB, an eighth of the usual: enough for any document the
  // reader takes, unless the program's stack use grows with the nesting.
  Outcome runOnSmallStack(const std::vector<std::string>& args) {
    std::vector<std::string> shellArgs = {"-c", R"(ulimit -s 1024 && exec "$0" "$@")",
                                          e2e::Program("vorq-patch-agent").string()};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    return e2e::RunProgram("/bin/sh", shellArgs, work_);
  }

  e2e::TempDir root_;
  fs::path work_;
};

// The user's own domain stylesheet writes a blueprint nested to the reader's limit; five levels
// lead to the members of a node template.
TEST_F(DeepDocuments, IntrospectWritesABlueprintAsDeepAsTheReaderAllowsAndCleansUp) {
  const std::string blueprint =
      R"({"name":"deep","description":"","initialVersion":{"versionNumber":"","versionNotes":"",)"
      R"("designState":"","serviceTemplate":{"nodeTemplates":{"zqj.wls.Cluster-1":{"name":"c",)"
      R"("type":"zqj.wls.Cluster","properties":)" +
      core::testing::NestedObjects(core::json::kMaxDepth - 5) +
      R"(,"requirements":null,"capabilities":null}}}}})";
  const std::string stylesheet =
      R"(<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">)"
      R"(<xsl:output method="text"/><xsl:template match="/"><xsl:text>)" +
      blueprint + "</xsl:text></xsl:template></xsl:stylesheet>";
  WriteText(work_ / "config2vorq.xslt", stylesheet);

  Outcome outcome = runOnSmallStack({"introspect", "-d", kDomain});
  ASSERT_EQ(outcome.status, 0) << outcome.out.substr(0, 2000) << outcome.err.substr(0, 2000);
  EXPECT_EQ(ReadText(work_ / "blueprint"), blueprint);
  EXPECT_EQ(entries(work_),
            (std::set<std::string>{"blueprint", "config2vorq.xslt", "model", "saxon-9.jar"}));
  EXPECT_EQ(ReadText(work_ / "config2vorq.xslt"), stylesheet);
}

// Six levels lead to the properties of a node template in fc.json, each group nested in them adds
// two levels to the report, and the report's entry for the innermost group holds its values two
// levels below it.
TEST_F(DeepDocuments, CheckRefusesAReportDeeperThanTheReaderTakesAndWritesNoDriftFile) {
  const size_t levels = 4998;
  std::string groups;
  for (size_t i = 0; i < levels; ++i) groups += R"({"g":)";
  groups += R"({"v":{"_value":"x"}})" + std::string(levels, '}');
  WriteText(
      work_ / "fc.json",
      R"({"data":{"nodeTemplates":{"zqj.wls.Cluster-Deep":{"name":"Deep","type":"zqj.wls.Cluster",)"
      R"("properties":{"deep":)" +
          groups + "}}}}}");
  ASSERT_NO_THROW(core::json::Parse(ReadText(work_ / "fc.json")));

  Outcome outcome = runOnSmallStack({"check", "-d", kDomain});
  EXPECT_EQ(outcome.status, 255) << outcome.err;
  EXPECT_TRUE(outcome.out.ends_with(
      "\nError processing drift: the drift report would nest 10002 levels deep; "
      "JSON documents may nest 10000 levels at most"))
      << outcome.out.substr(outcome.out.size() > 2000 ? outcome.out.size() - 2000 : 0);
  EXPECT_FALSE(fs::exists(work_ / "drift.json"));
}

}  // namespace
