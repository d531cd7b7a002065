// The SPARC edition reads and writes the shared platform-model records with its five patch keys.
#include <gtest/gtest.h>

#include "apply/model/model.h"

namespace sparc {
namespace {

using model::Edition;

// Ten patch keys, of which the SPARC edition keeps five: vorqId, file, description, prereqPatchIds
// and ensure. clearTmp holds a number where the others hold strings.
const char* const kTenKeys = R"({"home":{"_value":"/u01/wls"},"version":{"_value":"11.1.1.7"},
    "patch":[{"vorqId":{"_value":"2LZX"},"file":{"_value":"/p/2LZX.zip"},"description":{"_value":"d"},
    "prereqPatchIds":{"_value":"A,B"},"ensure":{"_value":"present"},"clearTmp":{"_value":7},
    "clearCache":{"_value":"TRUE"},"subPath":{"_value":"sub"},"isSpb":{"_value":"true"},
    "updateOpatch":{"_value":"true"}}]})";

TEST(SparcRecords, ReadsFiveKeysAndIgnoresTheOthers) {
  model::Decoded<model::Product> product =
      model::LoadProductFromRawJSON(core::json::Parse(kTenKeys), Edition::Sparc);
  EXPECT_EQ(product.error, "");  // the number under clearTmp is an unknown key's business
  ASSERT_EQ(product.record.Patches.size(), 1u);
  const model::Patch& patch = product.record.Patches[0];
  EXPECT_EQ(patch.ID.Value, "2LZX");
  EXPECT_EQ(patch.PreReqPatchIds.Value, "A,B");
  // subPath and isSpb are in the JSON, yet their fields stay empty: this edition does not read
  // them.
  EXPECT_EQ(patch.SubPath.Value, "");
  EXPECT_EQ(patch.IsSpb.Value, "");
  // Decoding the same text without Edition::Sparc reports an error, so the edition decides whether
  // the extra keys are accepted.
  EXPECT_NE(model::LoadProductFromRawJSON(core::json::Parse(kTenKeys)).error, "");
  // Even under Sparc, a number under one of the five kept keys is an error.
  EXPECT_NE(model::LoadProductFromRawJSON(
                core::json::Parse(R"({"patch":[{"ensure":{"_value":1}}]})"), Edition::Sparc)
                .error,
            "");
}

TEST(SparcRecords, WritesAndDumpsFiveKeys) {
  model::OutputModel output;
  model::OutputNodeTemplate& entry = output.Data.NodeTemplates["zqj.wls.Fmw-1"];
  entry.ID = "zqj.wls.Fmw-1";
  entry.Properties.Patches.emplace_back();
  entry.Properties.Patches[0].Ensure.Value = "present";
  // SubPath is set, but the encoded text below has no subPath key: only the five keys are written.
  entry.Properties.Patches[0].SubPath.Value = "never written";
  EXPECT_EQ(
      model::Encode(output, Edition::Sparc),
      R"({"data":{"nodeTemplates":{"zqj.wls.Fmw-1":{"id":"zqj.wls.Fmw-1","name":"","type":"",)"
      R"("properties":{"home":{"_value":""},"version":{"_value":""},"patch":[{"vorqId":{"_value":""},)"
      R"("file":{"_value":""},"description":{"_value":""},"prereqPatchIds":{"_value":""},)"
      R"("ensure":{"_value":"present"}}]},"requirements":{},"capabilities":{}}}}})");
  // The text dump shows the same five patch fields in order, with only ensure holding a value.
  EXPECT_EQ(model::DumpText(output, Edition::Sparc),
            "&{{map[zqj.wls.Fmw-1:{zqj.wls.Fmw-1   {{} {} [{{} {} {} {} {present}}]} {} {}}]}}");
}

}  // namespace
}  // namespace sparc
