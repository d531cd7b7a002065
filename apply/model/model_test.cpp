/*
 * Tests the platform model decoder, the property loaders, the JSON writer and the text dump
 * against literal inputs and exact outputs. This covers their error messages, key matching without
 * case, limits on numbers and nesting, and the replacement of bytes that are not UTF-8.
 */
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

// Fails the test on any decoding error, showing the first 200 characters of the input.
Model decodeOk(const std::string& text) {
  Decoded<Model> decoded = DecodePlatformModel(text);
  EXPECT_EQ(decoded.error, "") << text.substr(0, 200);
  return std::move(decoded.record);
}

// Requirements may hold content, since only their being an object is checked; the properties are
// decoded later from the raw value.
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
  // Empty text, a truncated object, a requirements array, a numeric id, a top-level array and a
  // nodeTemplates array each give an error.
  for (const char* text : {"", "{", R"({"data":{"nodeTemplates":{"a":{"requirements":[]}}}})",
                           R"({"data":{"nodeTemplates":{"a":{"id":5}}}})", R"([1])",
                           R"({"data":{"nodeTemplates":[]}})"}) {
    EXPECT_NE(DecodePlatformModel(text).error, "") << text;
  }
  // An empty object is a valid, empty model.
  EXPECT_EQ(DecodePlatformModel("{}").error, "");
}

TEST(PlatformModel, KeysMatchWithoutCaseAndBrokenPropertiesWaitUntilDecoded) {
  // The keys DATA, NodeTemplates and ID match regardless of case, and the numeric _value fails
  // only when the product is loaded.
  Model m = decodeOk(R"({"DATA":{"NodeTemplates":{"c":{"ID":"c","properties":{"home":{"_value":12}}}}}})");
  EXPECT_EQ(m.Data.NodeTemplates.at("c").ID, "c");
  EXPECT_NE(LoadProductFromRawJSON(m.Data.NodeTemplates.at("c").Properties).error, "");
}

// A platform model with a product node template "p" holding `productProperties` and an unread
// cluster node template holding `clusterProperties`.
std::string productAndCluster(const std::string& productProperties, const std::string& clusterProperties) {
  return R"({"data":{"nodeTemplates":{"p":{"id":"p","type":"zqj.def.Product","properties":)" + productProperties +
         R"(},"c":{"id":"c","type":"zqj.wls.Cluster","properties":)" + clusterProperties + "}}}}";
}

// Balanced empty arrays: 3 levels give "[[[]]]".
std::string nestedArrays(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(PlatformModel, UnreadPropertiesMayHoldAnyNumberAndNestingUpToTheLimit) {
  const std::string product = R"({"home":{"_value":"/u01"},"patch":[{"vorqId":{"_value":"1"}}]})";
  const std::string bigInteger(400, '9');
  // The cluster properties are never decoded, so a number beyond a double, a 400-digit integer and
  // 9000 levels of nesting must not affect the product.
  for (const std::string& unread : {std::string(R"({"size":1e999})"), R"({"a":[-1e400,)" + bigInteger + "]}",
                                    R"({"deep":)" + nestedArrays(9000) + "}"}) {
    Model m = decodeOk(productAndCluster(product, unread));
    Decoded<Product> p = LoadProductFromRawJSON(PropertiesOf(m, "p"));
    EXPECT_EQ(p.error, "") << unread.substr(0, 40);
    EXPECT_EQ(p.record.Home.Value, "/u01") << unread.substr(0, 40);
  }
}

TEST(PlatformModel, NumbersBeyondADoubleWhereAValueIsReadFailTheDecoding) {
  // Each case puts such a number where a string or object is read, and each error starts with the
  // same prefix.
  for (const char* product : {R"({"home":{"_value":1e999}})", R"({"patch":[{"vorqId":{"_value":-1e400}}]})",
                              R"({"version":1e999})"}) {
    Model m = decodeOk(productAndCluster(product, "{}"));
    EXPECT_EQ(LoadProductFromRawJSON(PropertiesOf(m, "p")).error.rfind("json: cannot decode number into field ", 0), 0u)
        << product;
  }
  // The same holds in the model itself, with the field name and its type in the message.
  EXPECT_EQ(DecodePlatformModel(R"({"data":{"nodeTemplates":{"p":{"id":1e999}}}})").error,
            "json: cannot decode number into field id of type string");
}

TEST(PlatformModel, NestingBeyondTheLimitIsAParseFailure) {
  // 120000 levels exceed the 10000 that the message names, so the whole document fails to parse.
  EXPECT_EQ(DecodePlatformModel(productAndCluster("{}", nestedArrays(120000))).error,
            "JSON nested deeper than 10000 levels");
}

TEST(PlatformModel, BytesThatAreNotUtf8ReadAsReplacementCharacters) {
  // Each of the two bytes that are not valid UTF-8 becomes the three-byte replacement character EF
  // BF BD.
  Model m = decodeOk(productAndCluster(
      std::string(R"({"patch":[{"description":{"_value":")") + "Patch f\xfcr caf\xe9" + R"("}}]})", "{}"));
  Decoded<Product> p = LoadProductFromRawJSON(PropertiesOf(m, "p"));
  ASSERT_EQ(p.record.Patches.size(), 1u);
  EXPECT_EQ(p.record.Patches[0].Description.Value, "Patch f\xEF\xBF\xBDr caf\xEF\xBF\xBD");
}

TEST(Product, DecodesPatchesAndTreatsNullAsEmpty) {
  // VORQID and Ensure match without case, and isSpb null leaves the field empty without error.
  Decoded<Product> p = LoadProductFromRawJSON(core::json::Parse(
      R"({"version":{"_value":"12.2.1.3.0"},"patch":[{"VORQID":{"_value":"1"},"Ensure":{"_value":"absent"},
          "isSpb":null}]})"));
  EXPECT_EQ(p.error, "");
  ASSERT_EQ(p.record.Patches.size(), 1u);
  EXPECT_EQ(p.record.Patches[0].ID.Value, "1");
  EXPECT_EQ(p.record.Patches[0].Ensure.Value, "absent");
  // Null properties decode without error, absent ones fail, and a string where an object is
  // expected fails.
  EXPECT_EQ(LoadProductFromRawJSON(core::json::Value(nullptr)).error, "");
  EXPECT_NE(LoadProductFromRawJSON(std::nullopt).error, "");
  EXPECT_NE(LoadProductFromRawJSON(core::json::Parse(R"({"home":"x"})")).error, "");
}

TEST(Loaders, LoadProductExitsWithTheMessageLoadServerNever) {
  Model m = decodeOk(R"({"data":{"nodeTemplates":{"s":{"properties":{"name":{"_value":"admin"}}}}}})");
  CaptureStdout();
  try {
    // The model has no such node template, so the absent properties give the fixed message and
    // status 255.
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
  // Across both calls only one empty line is printed, from the missing server; the found one
  // prints nothing.
  EXPECT_EQ(LoadServer(m, "missing").Name.Value, "");
  EXPECT_EQ(GetCapturedStdout(), "\n");
}

// Builds an output model with one node template, holding a version and one present patch with the
// given description.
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
  // Keys come out sorted even though b was added first, and a product without patches writes patch
  // as null.
  EXPECT_LT(text.find("\"a\":"), text.find("\"b\":"));
  EXPECT_NE(text.find("\"patch\":null"), std::string::npos);
}

TEST(Writer, DumpTextShowsTheNestedPlainForm) {
  EXPECT_EQ(DumpText(OutputModel{}), "&{{map[]}}");
  // The home is empty, so it dumps as {}; the patch shows its ten fields, with only description
  // and ensure filled.
  EXPECT_EQ(DumpText(onePatchRunsheet("d")),
            "&{{map[zqj.wls.Fmw-1:{zqj.wls.Fmw-1 Fusion Middleware zqj.wls.Fmw {{} {12.2.1.3.0} "
            "[{{} {} {d} {} {present} {} {} {} {} {}}]} {} {}}]}}");
}

TEST(Writer, FailedWriteExitsWithTheMessageAndLeavesNothing) {
  CaptureStdout();
  EXPECT_THROW(WriteToFile(OutputModel{}, "/no/such/dir/output.json", false), core::Exit);
  // The message is the fixed text, then the path, then directly the error from opening the file.
  EXPECT_EQ(GetCapturedStdout().rfind("This was a problem writing to file /no/such/dir/output.jsonopen ", 0), 0u);
}

}  // namespace
}  // namespace model
