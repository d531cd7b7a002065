/*
 * Tests the built-in assets: that the table matches the data sources byte for byte and holds
 * exactly seven names, and how names are looked up. It also tests how bindataRead treats whole,
 * foreign, truncated and empty input. For WriteAssetIfAbsent and EnsureAsset it checks file mode,
 * leftover files and exit messages, and it checks that the written Saxon jar really runs a
 * stylesheet. Tests that write files do so inside a scratch working directory.
 */
#include "introspection/common/assets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>

#include "core/testing.h"
#include "core/files.h"
#include "introspection/bindata/bindata.h"
#include "introspection/common/testing.h"
#include "introspection/common/xslt.h"

namespace common {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;
namespace fs = std::filesystem;

// Builds a gzip stream (16 + MAX_WBITS, the same wrapper bindataRead expects) in one Z_FINISH
// call. The buffer has room for the worst case plus a margin, and is then cut to total_out.
std::string gzipOf(const std::string& text) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, text.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

TEST(Asset, EveryDataFileIsBuiltInByteForByte) {
  const char* files[] = {"config2model.xslt", "config2vorq.xslt",     "jdbc2vorq.xslt",
                         "jms2vorq.xslt",     "product-catalog.json", "products.json"};
  for (const char* file : files) {
    // VORQ_SOURCE_DIR points at the source tree, so each asset is compared with the file it was
    // built from.
    std::string source = std::string(VORQ_SOURCE_DIR) + "/introspection/data/" + file;
    std::string expected, content, error;
    ASSERT_TRUE(core::ReadFile(source, expected, error)) << error;
    ASSERT_TRUE(Asset(std::string("data/") + file, content, error)) << error;
    EXPECT_EQ(content, expected) << file;
  }
}

TEST(Asset, NamesNeedTheDataPrefixAndMayUseBackslashes) {
  std::string content, error;
  // Without the "data/" prefix even an existing asset is not found.
  EXPECT_FALSE(Asset("saxon-9.jar", content, error));
  EXPECT_EQ(error, "Asset saxon-9.jar not found");
  // Names must match in full; a longer name does not match a prefix of it.
  EXPECT_FALSE(Asset("data/products.jsonx", content, error));
  EXPECT_EQ(error, "Asset data/products.jsonx not found");
  // The backslash is turned into "/" before the lookup, so this finds data/saxon-9.jar.
  ASSERT_TRUE(Asset("data\\saxon-9.jar", content, error)) << error;
  EXPECT_THAT(content, StartsWith("PK\x03\x04"));
}

TEST(Asset, TableHoldsExactlyTheSevenAssets) {
  std::vector<std::string> names;
  for (const bindata::Stream& stream : bindata::Streams()) names.emplace_back(stream.name);
  EXPECT_THAT(names, UnorderedElementsAre("data/config2model.xslt", "data/config2vorq.xslt",
                                          "data/jdbc2vorq.xslt", "data/jms2vorq.xslt",
                                          "data/product-catalog.json", "data/products.json",
                                          "data/saxon-9.jar"));
}

TEST(BindataRead, DecompressesWholeStreamsAndRejectsDamagedOnes) {
  std::string content, error;
  // 100003 bytes exceed the 64 KiB chunk, so decompression must span several inflate passes.
  std::string text(100000, 'x');
  text += "end";
  ASSERT_TRUE(bindataRead(gzipOf(text), "data/t", content, error)) << error;
  EXPECT_EQ(content, text);

  // A header that is not gzip fails, and `content` is cleared.
  EXPECT_FALSE(bindataRead("not gzip at all", "data/t", content, error));
  EXPECT_THAT(error, StartsWith("Read \"data/t\": "));
  EXPECT_TRUE(content.empty());

  std::string truncated = gzipOf(text);
  // Half the stream leaves inflate with Z_OK and no input left, which the reader turns into
  // "unexpected EOF".
  truncated.resize(truncated.size() / 2);
  EXPECT_FALSE(bindataRead(truncated, "data/t", content, error));
  EXPECT_EQ(error, "Read \"data/t\": unexpected EOF");

  // Empty input holds no complete stream, so it fails too.
  EXPECT_FALSE(bindataRead("", "data/t", content, error));
}

TEST(WriteAssetIfAbsent, WritesMissingFileWithMode0644AndNoLeftovers) {
  testing::ScratchWorkDir dir;
  // umask 022 masks no bit of 0644, so the mode checked below is exactly what the writer
  // requested, whatever umask the test runner set.
  mode_t previous = ::umask(022);
  std::string error;
  EXPECT_EQ(WriteAssetIfAbsent("saxon-9.jar", error), AssetWrite::kWritten) << error;
  ::umask(previous);
  struct stat info {};
  ASSERT_EQ(::stat("saxon-9.jar", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  std::string written, builtIn;
  ASSERT_TRUE(core::ReadFile("saxon-9.jar", written, error));
  ASSERT_TRUE(Asset("data/saxon-9.jar", builtIn, error));
  EXPECT_EQ(written, builtIn);
  int entries = 0;
  // Only regular files are counted; a leftover temporary file from the atomic write would make
  // this 2.
  for (const auto& entry : fs::directory_iterator(".")) entries += entry.is_regular_file();
  EXPECT_EQ(entries, 1);  // no temporary file left beside it
}

TEST(WriteAssetIfAbsent, KeepsAnExistingFileWhateverItHolds) {
  testing::ScratchWorkDir dir;
  // An empty file still counts as present and is left untouched.
  dir.Write("saxon-9.jar", "");
  std::string error, content;
  EXPECT_EQ(WriteAssetIfAbsent("saxon-9.jar", error), AssetWrite::kPresent);
  ASSERT_TRUE(core::ReadFile("saxon-9.jar", content, error));
  EXPECT_EQ(content, "");
}

TEST(EnsureAsset, UnknownAssetEndsWithStatus255AndItsMessage) {
  testing::ScratchWorkDir dir;
  // The unknown name becomes "data/nothing.xslt" in the error, and each of the two lines ends with
  // a line break.
  EXPECT_EQ(core::testing::ExpectExit(
                255, [] { EnsureAsset("nothing.xslt", "Unexpected internal error obtaining JDBC translator"); }),
            "Unexpected internal error obtaining JDBC translator\n"
            "Asset data/nothing.xslt not found\n");
  // A failed lookup writes nothing.
  EXPECT_FALSE(fs::exists("nothing.xslt"));
}

TEST(EnsureAsset, UnwritableDirectoryEndsWithStatus255AndTheFileName) {
  testing::ScratchWorkDir dir;
  // Even root cannot create files in /proc; nothing is written anywhere.
  fs::current_path("/proc");
  // The write failure prints the message and file name with no line break.
  EXPECT_EQ(core::testing::ExpectExit(255, [] { PrepareSaxon(); }), "Error writing file saxon-9.jar");
}

TEST(PrepareSaxon, WrittenJarRunsAStylesheet) {
  testing::ScratchWorkDir dir;
  PrepareSaxon();
  dir.Write("in.xml", "<r><a>x</a><a>y</a></r>");
  dir.Write("t.xslt",
            R"(<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">)"
            R"(<xsl:output method="text"/><xsl:template match="/">)"
            R"(<xsl:value-of select="r/a"/></xsl:template></xsl:stylesheet>)");
  // Runs the jar just written on a stylesheet that uses XSLT 2.0 output rules.
  XsltRun run = ProcessXsltJava("t.xslt", "in.xml");
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.output, "x y");  // XSLT 2.0: all matched nodes, blank-separated
}

}  // namespace
}  // namespace common
