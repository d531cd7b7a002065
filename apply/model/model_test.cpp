#include "apply/model/model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/exit.h"

namespace model {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

Model decodeOk(const std::string& text) {
  Decoded<Model> decoded = DecodePlatformModel(text);
  EXPECT_EQ(decoded.error, "") << text;
  return decoded.record;
}

TEST(PlatformModel, DecodesNodeTemplatesWithRawProperties) {
  Model m = decodeOk(R"({"data":{"nodeTemplates":{"zqj.wls.Fmw-1":{"id":"zqj.wls.Fmw-1","name":"fmw",
      "type":"zqj.wls.Fmw","properties":{"home":{"_value":"/u01"}},"requirements":{"zqj.def.Product":["x"]},
      "capabilities":{}}}}})");
  const InputNodeTemplate& fmw = m.Data.NodeTemplates.at("zqj.wls.Fmw-1");
  EXPECT_EQ(fmw.Name, "fmw");
  ASSERT_TRUE(fmw.Properties.has_value());
  EXPECT_EQ(LoadProductFromRawJSON(fmw.Properties).record.Home.Value, "/u01");
}

TEST(PlatformModel, RejectsWhatIsNotAPlatformModel) {
  for (const char* text : {"", "{", R"({"data":{"nodeTemplates":{"a":{"requirements":[]}}}})",
                           R"({"data":{"nodeTemplates":{"a":{"id":5}}}})", R"([1])",
                           R"({"data":{"nodeTemplates":[]}})"}) {
    EXPECT_NE(DecodePlatformModel(text).error, "") << text;
  }
  EXPECT_EQ(DecodePlatformModel("{}").error, "");
}

TEST(PlatformModel, KeysMatchWithoutCaseAndBrokenPropertiesWaitUntilDecoded) {
  Model m = decodeOk(R"({"DATA":{"NodeTemplates":{"c":{"ID":"c","properties":{"home":{"_value":12}}}}}})");
  EXPECT_EQ(m.Data.NodeTemplates.at("c").ID, "c");
  EXPECT_NE(LoadProductFromRawJSON(m.Data.NodeTemplates.at("c").Properties).error, "");
}

TEST(Product, DecodesPatchesAndTreatsNullAsEmpty) {
  Decoded<Product> p = LoadProductFromRawJSON(core::json::Parse(
      R"({"version":{"_value":"12.2.1.3.0"},"patch":[{"VORQID":{"_value":"1"},"Ensure":{"_value":"absent"},
          "isSpb":null}]})"));
  EXPECT_EQ(p.error, "");
  ASSERT_EQ(p.record.Patches.size(), 1u);
  EXPECT_EQ(p.record.Patches[0].ID.Value, "1");
  EXPECT_EQ(p.record.Patches[0].Ensure.Value, "absent");
  EXPECT_EQ(LoadProductFromRawJSON(core::json::Value(nullptr)).error, "");
  EXPECT_NE(LoadProductFromRawJSON(std::nullopt).error, "");
  EXPECT_NE(LoadProductFromRawJSON(core::json::Parse(R"({"home":"x"})")).error, "");
}

TEST(Loaders, LoadProductExitsWithTheMessageLoadServerNever) {
  Model m = decodeOk(R"({"data":{"nodeTemplates":{"s":{"properties":{"name":{"_value":"admin"}}}}}})");
  CaptureStdout();
  try {
    LoadProduct(m, "zqj.wls.Fmw-1");
    FAIL();
  } catch (const core::Exit& e) {
    EXPECT_EQ(e.status, 255);
  }
  EXPECT_EQ(GetCapturedStdout(),
            "There was a problem parsing the product properties from node template zqj.wls.Fmw-1\n"
            "unexpected end of JSON input\n");
  CaptureStdout();
  EXPECT_EQ(LoadServer(m, "s").Name.Value, "admin");
  EXPECT_EQ(LoadServer(m, "missing").Name.Value, "");
  EXPECT_EQ(GetCapturedStdout(), "\n");
}

OutputModel onePatchRunsheet(const std::string& description) {
  OutputModel out;
  OutputNodeTemplate& t = out.Data.NodeTemplates["zqj.wls.Fmw-1"];
  t.ID = "zqj.wls.Fmw-1";
  t.Name = "Fusion Middleware";
  t.Type = "zqj.wls.Fmw";
  t.Properties.Version.Value = "12.2.1.3.0";
  Patch patch;
  patch.Ensure.Value = "present";
  patch.Description.Value = description;
  t.Properties.Patches.push_back(patch);
  return out;
}

TEST(Writer, WritesCompactRecordOrderAndEscapes) {
  EXPECT_EQ(Encode(OutputModel{}), R"({"data":{"nodeTemplates":{}}})");
  EXPECT_EQ(Encode(onePatchRunsheet("a<b>&c")),
            R"({"data":{"nodeTemplates":{"zqj.wls.Fmw-1":{"id":"zqj.wls.Fmw-1","name":"Fusion Middleware",)"
            R"("type":"zqj.wls.Fmw","properties":{"home":{"_value":""},"version":{"_value":"12.2.1.3.0"},)"
            R"("patch":[{"vorqId":{"_value":""},"file":{"_value":""},"description":{"_value":"a\u003cb\u003e\u0026c"},)"
            R"("prereqPatchIds":{"_value":""},"ensure":{"_value":"present"},"clearTmp":{"_value":""},)"
            R"("clearCache":{"_value":""},"subPath":{"_value":""},"isSpb":{"_value":""},)"
            R"("updateOpatch":{"_value":""}}]},"requirements":{},"capabilities":{}}}}})");
  OutputModel noPatches;
  noPatches.Data.NodeTemplates["b"].ID = "b";
  noPatches.Data.NodeTemplates["a"].ID = "a";
  std::string text = Encode(noPatches);
  EXPECT_LT(text.find("\"a\":"), text.find("\"b\":"));
  EXPECT_NE(text.find("\"patch\":null"), std::string::npos);
}

TEST(Writer, DumpTextShowsTheNestedPlainForm) {
  EXPECT_EQ(DumpText(OutputModel{}), "&{{map[]}}");
  EXPECT_EQ(DumpText(onePatchRunsheet("d")),
            "&{{map[zqj.wls.Fmw-1:{zqj.wls.Fmw-1 Fusion Middleware zqj.wls.Fmw {{} {12.2.1.3.0} "
            "[{{} {} {d} {} {present} {} {} {} {} {}}]} {} {}}]}}");
}

TEST(Writer, FailedWriteExitsWithTheMessageAndLeavesNothing) {
  CaptureStdout();
  EXPECT_THROW(WriteToFile(OutputModel{}, "/no/such/dir/output.json", false), core::Exit);
  EXPECT_EQ(GetCapturedStdout().rfind("This was a problem writing to file /no/such/dir/output.jsonopen ", 0), 0u);
}

}  // namespace
}  // namespace model
