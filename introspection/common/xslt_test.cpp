/*
 * Runs real transforms through java inside a scratch working directory that the fixture gives each
 * test, with its own home. The echo stylesheet prints the root's child elements and the parameters
 * p and q. The tests check that parameters and unusual file names reach the processor unchanged,
 * and that a failure prints standard error and then the status. They also check that the user's
 * override stylesheet takes precedence, and that a batch gives the same bytes as single runs with
 * one java start.
 */
#include "introspection/common/xslt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "introspection/common/assets.h"
#include "introspection/common/testing.h"

namespace common {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Writes the name of the root's child elements and the parameter p; says something on standard
// error too, which must not reach the result.
constexpr const char* kEcho =
    R"(<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">)"
    R"(<xsl:output method="text"/><xsl:param name="p"/><xsl:param name="q"/>)"
    R"(<xsl:template match="/"><xsl:message>note</xsl:message>)"
    R"([<xsl:value-of select="*/*"/>|<xsl:value-of select="$p"/>|<xsl:value-of select="$q"/>])"
    R"(</xsl:template></xsl:stylesheet>)";

class XsltTest : public ::testing::Test {
 protected:
  // dir_ is constructed before SetUp and is already the working directory, so the processor
  // archive and echo.xslt both land in the scratch directory.
  void SetUp() override {
    PrepareSaxon();
    dir_.Write("echo.xslt", kEcho);
  }
  testing::ScratchWorkDir dir_;
};

TEST_F(XsltTest, ResultIsStandardOutputOnlyAndParametersArriveVerbatim) {
  dir_.Write("in.xml", "<r><a>1</a><a>2</a></r>");
  XsltRun run = ProcessXsltJavaWithParams("echo.xslt", "in.xml",
                                          {{"p", "it's $(rm -rf x); `y` \"z\""}, {"q", ""}});
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.output, "[1 2|it's $(rm -rf x); `y` \"z\"|]");
}

TEST_F(XsltTest, FileNamesFromTheDomainNeverMeetAShell) {
  // A leading dash, quotes, spaces, a semicolon, command substitution, = and % could each be read
  // as an option, a parameter or shell syntax.
  const char* names[] = {"-lead.xml", "it's.xml", "sp ace;$(touch pwned).xml", "a=b.xml",
                         "h#sh%20.xml"};
  for (const char* name : names) {
    dir_.Write(std::string("d/") + name, "<r><a>ok</a></r>");
    XsltRun run = ProcessXsltJava("echo.xslt", std::string("d/") + name);
    EXPECT_TRUE(run.ok) << name << ": " << run.error;
    EXPECT_EQ(run.output, "[ok||]") << name;
  }
  // A bare name starting with "-" needs the runner's "./" prefix, or the processor would take it
  // as an option.
  dir_.Write("-lead.xml", "<r><a>dash</a></r>");
  EXPECT_EQ(ProcessXsltJava("echo.xslt", "-lead.xml").output, "[dash||]");
  // pwned could only exist if a shell had run the command substitution in one of the names.
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(XsltTest, FailureShowsStandardErrorThenTheStatusAndReturnsNoText) {
  // The unclosed elements make parsing fail, and the processor then exits with status 2.
  dir_.Write("bad.xml", "<r><a>");
  ::testing::internal::CaptureStdout();
  XsltRun run = ProcessXsltJava("echo.xslt", "bad.xml");
  std::string shown = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.error, "exit status 2");
  EXPECT_THAT(shown, HasSubstr("bad.xml"));
  // Standard error is shown first and the status line last.
  EXPECT_TRUE(shown.ends_with("\nexit status 2\n")) << shown;
}

TEST_F(XsltTest, MissingProcessorArchiveFails) {
  // The archive that SetUp prepared is removed, and the shown message must name it.
  std::filesystem::remove("saxon-9.jar");
  dir_.Write("in.xml", "<r/>");
  ::testing::internal::CaptureStdout();
  XsltRun run = ProcessXsltJava("echo.xslt", "in.xml");
  std::string shown = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(run.ok);
  EXPECT_THAT(shown, HasSubstr("saxon-9.jar"));
}

TEST_F(XsltTest, UserOverrideStylesheetComesFirst) {
  dir_.Write("in.xml", "<r><a>1</a></r>");
  // Before the override exists, the plain name is returned as given.
  EXPECT_EQ(StylesheetPath("echo.xslt"), "echo.xslt");
  std::string override = dir_.Write(
      "home/.vorq/introspection/echo.xslt",
      R"(<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">)"
      R"(<xsl:output method="text"/><xsl:template match="/">mine</xsl:template>)"
      R"(</xsl:stylesheet>)");
  EXPECT_EQ(StylesheetPath("echo.xslt"), override);
  EXPECT_EQ(ProcessXsltJava("echo.xslt", "in.xml").output, "mine");
}

TEST_F(XsltTest, BatchIsOneJavaStartWithTheSameBytesAsSingleRuns) {
  std::vector<std::string> files = {
      dir_.Write("a/first.xml", "<r><a>\xC3\xBCn\xC3\xAF \xE2\x82\xAC</a></r>"),
      dir_.Write("b/first.xml", "<r><a>same name, other directory</a></r>"),
      dir_.Write("a/\xC3\xBC \"odd\" name", "<r><a>q\"b\\</a><a>2</a></r>"),
      dir_.Write("a/empty.xml", "<r/>"),
  };
  XsltParams params = {{"p", "v"}};
  std::vector<std::string> single;
  for (const std::string& file : files) {
    // The single runs happen before the counter is installed, so only the batch's starts are
    // counted.
    single.push_back(ProcessXsltJavaWithParams("echo.xslt", file, params).output);
  }
  testing::JavaStartCounter counter(dir_.Path());
  XsltBatch batch = ProcessXsltJavaOverFiles("echo.xslt", files, params);
  ASSERT_TRUE(batch.ok) << batch.error;
  EXPECT_EQ(counter.Starts(), 1);
  EXPECT_EQ(batch.outputs, single);
  // The third file's two a elements are joined by a space, followed by p's value v.
  EXPECT_EQ(batch.outputs[2], "[q\"b\\ 2|v|]");
}

TEST_F(XsltTest, EmptyBatchStartsNoJava) {
  testing::JavaStartCounter counter(dir_.Path());
  XsltBatch batch = ProcessXsltJavaOverFiles("echo.xslt", {});
  EXPECT_TRUE(batch.ok);
  EXPECT_TRUE(batch.outputs.empty());
  EXPECT_EQ(counter.Starts(), 0);
}

TEST_F(XsltTest, OneBadFileFailsTheBatch) {
  // A good file placed first shows that one failing file still leaves no outputs at all.
  std::vector<std::string> files = {dir_.Write("good.xml", "<r/>"), dir_.Write("bad.xml", "<r>"),
                                    dir_.Path() + "/missing.xml"};
  ::testing::internal::CaptureStdout();
  XsltBatch batch = ProcessXsltJavaOverFiles("echo.xslt", files);
  std::string shown = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(batch.ok);
  EXPECT_TRUE(batch.outputs.empty());
  EXPECT_THAT(shown, HasSubstr("bad.xml"));
  // The status ends the shown text, as it does for a single run.
  EXPECT_TRUE(shown.ends_with("exit status 2\n")) << shown;
}

TEST_F(XsltTest, BatchUsesTheUserOverrideToo) {
  dir_.Write("home/.vorq/introspection/echo.xslt",
             R"(<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">)"
             R"(<xsl:output method="text"/><xsl:template match="/">mine</xsl:template>)"
             R"(</xsl:stylesheet>)");
  // The override written in the scratch home replaces echo.xslt for the batch as well.
  XsltBatch batch = ProcessXsltJavaOverFiles("echo.xslt", {dir_.Write("in.xml", "<r/>")});
  ASSERT_TRUE(batch.ok);
  EXPECT_THAT(batch.outputs, ElementsAre("mine"));
}

}  // namespace
}  // namespace common
