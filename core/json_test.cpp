#include "core/json.h"

#include <gtest/gtest.h>

namespace core::json {
namespace {

struct QuoteCase {
  std::string input;
  std::string expected;
};

TEST(Quote, EscapesWhatTheWriterMustEscape) {
  const QuoteCase cases[] = {
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
      {"<a> & b", R"("\u003ca\u003e \u0026 b")"},
      {"\xE2\x80\xA8\xE2\x80\xA9", R"("\u2028\u2029")"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"bad\xFFx\xC3", R"("bad\ufffdx\ufffd")"},
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},  // an encoded surrogate is not valid UTF-8
      {std::string("nul\0z", 5), R"("nul\u0000z")"},
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.input), c.expected) << c.input;
}

TEST(Dump, IsCompactAndKeepsRecordOrderButSortsPlainObjects) {
  Value record;
  record["z"] = "1";
  record["a"] = Value::array({1, true, nullptr});
  EXPECT_EQ(Dump(record), R"({"z":"1","a":[1,true,null]})");
  nlohmann::json tree = {{"z", 1}, {"a", {{"y", "<"}, {"b", 2.5}}}};
  EXPECT_EQ(Dump(tree), R"({"a":{"b":2.5,"y":"\u003c"},"z":1})");
}

TEST(Parse, LaterDuplicateKeyWinsAndBadTextThrows) {
  EXPECT_EQ(Parse(R"({"a":"1","a":"2"})")["a"], "2");
  EXPECT_THROW(Parse(""), ParseError);
  EXPECT_THROW(Parse("{\"a\":}"), ParseError);
}

TEST(Decoder, MatchesKeysWithoutRegardToCaseExactMatchWinning) {
  Value doc = Parse(R"({"VORQID":"folded","vorqId":"exact","Other":"x"})");
  Decoder decoder;
  std::string id, other, missing = "kept";
  decoder.String(doc, "vorqId", id);
  decoder.String(doc, "other", other);
  decoder.String(doc, "missing", missing);
  EXPECT_TRUE(decoder.Ok());
  EXPECT_EQ(id, "exact");
  EXPECT_EQ(other, "x");
  EXPECT_EQ(missing, "kept");
}

TEST(Decoder, NullCountsAsAbsentAndWrongTypesAreReportedAfterReading) {
  Value doc = Parse(R"({"a":null,"b":12,"c":"later"})");
  Decoder decoder;
  std::string a = "kept", b, c;
  decoder.String(doc, "a", a);
  decoder.String(doc, "b", b);
  decoder.String(doc, "c", c);
  EXPECT_EQ(a, "kept");
  EXPECT_EQ(c, "later");
  EXPECT_FALSE(decoder.Ok());
  EXPECT_EQ(decoder.Error(), "json: cannot decode number into field b of type string");
}

TEST(Decoder, DecodesListsElementByElement) {
  Value doc = Parse(R"({"items":["x",3,"z"]})");
  Decoder decoder;
  std::vector<std::string> items;
  decoder.List(doc, "items", items, [&](const Value& v, std::string& out) {
    if (v.is_string()) out = v.get<std::string>();
    else decoder.TypeError(v, "items", "string");
  });
  EXPECT_EQ(items, (std::vector<std::string>{"x", "", "z"}));
  EXPECT_FALSE(decoder.Ok());
}

}  // namespace
}  // namespace core::json
