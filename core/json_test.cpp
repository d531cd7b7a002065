/*
 * Tests of the JSON layer. They check Quote's escapes and Dump's compact output and key order.
 * They check what Parse accepts: repeated keys, numbers too large for a double, the nesting limit,
 * bytes that are not UTF-8, and the exact text of parse errors. They also cover Copy, Take,
 * Decoder's lookup that ignores letter case, and InsertionOrderedMap. Object sizes are chosen on
 * both sides of kIndexedFrom (16), so that both the scan and the indexed lookup run.
 * numberedObject and nested build the large and deep inputs.
 */
#include "core/json.h"

#include <gtest/gtest.h>

namespace core::json {
namespace {

// The bytes given to Quote, and the exact literal it must return, quotes included.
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
  // Streaming the input names the failing case in the report.
  for (const auto& c : cases) EXPECT_EQ(Quote(c.input), c.expected) << c.input;
}

TEST(Dump, IsCompactAndKeepsRecordOrderButSortsPlainObjects) {
  // Value keeps members in the order they were added, so "z" stays first. nlohmann::json sorts
  // keys, its nested object included, and Quote still escapes its strings.
  Value record;
  record["z"] = "1";
  record["a"] = Value::array({1, true, nullptr});
  EXPECT_EQ(Dump(record), R"({"z":"1","a":[1,true,null]})");
  nlohmann::json tree = {{"z", 1}, {"a", {{"y", "<"}, {"b", 2.5}}}};
  EXPECT_EQ(Dump(tree), R"({"a":{"b":2.5,"y":"\u003c"},"z":1})");
}

TEST(Parse, LaterDuplicateKeyWinsAndBadTextThrows) {
  // The later value of a repeated key is kept. Empty text and a member with no value both throw.
  EXPECT_EQ(Parse(R"({"a":"1","a":"2"})")["a"], "2");
  EXPECT_THROW(Parse(""), ParseError);
  EXPECT_THROW(Parse("{\"a\":}"), ParseError);
}

// An object of `count` members "k0".."k<count-1>" whose values are their positions.
std::string numberedObject(int count) {
  // Only the first member has no leading comma. For example, count 2 gives {"k0":0,"k1":1} and
  // count 0 gives {}.
  std::string text = "{";
  for (int i = 0; i < count; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  return text + "}";
}

TEST(Parse, KeepsDocumentOrderAndFirstPositionOfARepeatedKeyInObjectsOfAnySize) {
  // 3 and 15 stay below kIndexedFrom and are scanned. 16 is where the index starts, 17 is just
  // past it, and 1000 forces the table to be filled anew several times as it grows.
  for (int count : {3, 15, 16, 17, 1000}) {
    std::string text = numberedObject(count);
    // Turning the closing brace into a comma lets more members follow.
    text.back() = ',';
    // The repeated "k1" does not add a member, which is why the size is count + 1. It keeps its
    // second position but takes the later value.
    text += "\"k1\":\"again\",\"extra\":true}";
    Value doc = Parse(text);
    ASSERT_EQ(doc.size(), static_cast<size_t>(count) + 1) << count;
    EXPECT_EQ(doc["k1"], "again") << count;
    EXPECT_EQ(doc.begin().key(), "k0") << count;
    EXPECT_EQ(std::next(doc.begin()).key(), "k1") << count;
    EXPECT_EQ(std::prev(doc.end()).key(), "extra") << count;
    EXPECT_EQ(doc["k" + std::to_string(count - 1)], count - 1) << count;
    // Lookups through contains are exact, so a key that differs in case is absent.
    EXPECT_FALSE(doc.contains("K0")) << count;
  }
}

TEST(Value, ErasingMembersKeepsOrderAndLookupsOfObjectsOfAnySize) {
  // With 20 members, erasing two leaves 18, which is still indexed; every erase fills the index
  // anew.
  for (int count : {4, 20, 300}) {
    Value doc = Parse(numberedObject(count));
    EXPECT_EQ(doc.erase("k1"), 1u);
    EXPECT_EQ(doc.erase("k1"), 0u);
    doc.erase(doc.find("k0"));
    ASSERT_EQ(doc.size(), static_cast<size_t>(count) - 2);
    EXPECT_EQ(doc.begin().key(), "k2");
    for (int i = 2; i < count; ++i) EXPECT_EQ(doc["k" + std::to_string(i)], i) << count;
    // An erased key that is added again goes to the end, not back to its old place.
    doc["k0"] = "back";
    EXPECT_EQ(std::prev(doc.end()).key(), "k0");
    EXPECT_FALSE(doc.contains("k1"));
  }
}

TEST(Parse, NumbersBeyondADoubleAreKeptAsTheirText) {
  const std::string big(400, '9');
  // Both 1e999 and the 400 nines exceed a double and are written back exactly as read. 1e-400 only
  // underflows, so it becomes 0 and is written as 0.0. The quoted "1e999" stays a string.
  const std::string text = "{\"a\":1e999,\"b\":[-1E+400," + big + "],\"c\":\"1e999\",\"d\":1e-400,\"e\":2.5}";
  Value doc = Parse(text);
  EXPECT_EQ(Dump(doc), "{\"a\":1e999,\"b\":[-1E+400," + big + "],\"c\":\"1e999\",\"d\":0.0,\"e\":2.5}");
  // Copy keeps the kept-as-text numbers. Its key sort changes nothing here, since a to e are
  // already in order.
  EXPECT_EQ(Dump(Copy<nlohmann::json>(doc)), Dump(doc));
  Decoder decoder;
  std::string a;
  // A kept-as-text number counts as a number, so decoding it into a string is a type error.
  decoder.String(doc, "a", a);
  EXPECT_EQ(decoder.Error(), "json: cannot decode number into field a of type string");
  EXPECT_EQ(doc["e"], 2.5);
}

TEST(Parse, NumbersThatAreNotJsonStayParseErrors) {
  // The overflow path still rejects malformed numbers and text left over after the value.
  for (const char* text : {"[1e999.5]", "[01e999]", "[1e999x]", "[-]", "[1.e999]", "[.5]", "1e999 1"})
    EXPECT_THROW(Parse(text), ParseError) << text;
}

// For example, nested(2, "[", "]") gives "[[1]]".
std::string nested(size_t levels, const char* open, const char* close) {
  std::string text;
  for (size_t i = 0; i < levels; ++i) text += open;
  text += "1";
  for (size_t i = 0; i < levels; ++i) text += close;
  return text;
}

TEST(Take, ConvertsLikeCopyAndMovesTheStringsOut) {
  const std::string text =
      R"({"z":"a string longer than any short-string buffer","a":[1,true,null,{"k":"v","B":2.5}],)"
      R"("m":{"x":"another string longer than a short buffer"},"big":1e999})";
  // Take must produce the same text as Copy. It leaves the source with its shape but empty
  // strings, while numbers and kept-as-text numbers stay as they were.
  Value doc = Parse(text);
  const std::string copied = Dump(Copy<nlohmann::json>(doc));
  EXPECT_EQ(Dump(Take<nlohmann::json>(doc)), copied);
  EXPECT_EQ(doc["z"], "");
  EXPECT_EQ(doc["m"]["x"], "");
  EXPECT_EQ(doc["a"][3]["k"], "");
  EXPECT_EQ(doc["a"][0], 1);
  EXPECT_EQ(Dump(doc["big"]), "1e999");
  // Nesting at the full kMaxDepth checks that Take converts without recursion.
  const std::string deepest = nested(kMaxDepth, "[", "]");
  Value deep = Parse(deepest);
  EXPECT_EQ(Dump(Take<nlohmann::json>(deep)), deepest);
}

TEST(Parse, NestingIsReadWrittenAndCopiedUpToTheLimitAndRefusedBeyond) {
  // Arrays and objects are each read, dumped and copied at exactly kMaxDepth levels; one level
  // more must throw with the limit named.
  for (auto [open, close] : {std::pair{"[", "]"}, std::pair{"{\"k\":", "}"}}) {
    std::string deepest = nested(kMaxDepth, open, close);
    Value doc = Parse(deepest);
    EXPECT_EQ(Dump(doc), deepest);
    EXPECT_EQ(Dump(Copy<nlohmann::json>(doc)), deepest);
    EXPECT_EQ(Dump(Copy<Value>(doc)), deepest);
    try {
      Parse(nested(kMaxDepth + 1, open, close));
      ADD_FAILURE() << "deeper than the limit was read";
    } catch (const ParseError& e) {
      EXPECT_STREQ(e.what(), "JSON nested deeper than 10000 levels");
    }
  }
}

TEST(Parse, BytesThatAreNotUtf8AreReadAsReplacementCharacters) {
  // Bytes that are not UTF-8 become U+FFFD in values and keys alike, while valid UTF-8 is kept as
  // it is.
  Value doc = Parse("{\"description\":\"Patch f\xfcr caf\xe9\",\"k\\\"\xff\":\"\xc3\xa9\"}");
  EXPECT_EQ(doc["description"], "Patch f\xEF\xBF\xBDr caf\xEF\xBF\xBD");
  EXPECT_EQ(doc["k\"\xEF\xBF\xBD"], "\xC3\xA9");
  // Outside a string, an invalid byte is still a syntax error.
  EXPECT_THROW(Parse("[\xff]"), ParseError);
}

struct ParseErrorCase {
  std::string text;
  std::string where;  // line and column
  std::string what;   // after "syntax error while parsing "
};

TEST(Parse, ErrorsPointIntoTheTextAsWritten) {
  // Line and column count the invalid byte as one byte, as written. For example, in ["<byte>",
  // tru] the closing bracket is column 10. The "last read" excerpt shows that byte as U+FFFD, and
  // shows control characters as <U+00XX>.
  const std::string invalid = "\xff";
  const std::string shown = "\xEF\xBF\xBD";  // how an invalid byte is quoted: as it is read
  const std::string soh =
      "invalid string: control character U+0001 (SOH) must be escaped to \\u0001";
  const std::string stx =
      "invalid string: control character U+0002 (STX) must be escaped to \\u0002";
  const ParseErrorCase cases[] = {
      {"[1, tru]", "line 1, column 8", "value - invalid literal; last read: '1, tru]'"},
      {"[\"a\",\n \"\x01\"]", "line 2, column 3", "value - " + soh + "; last read: '\"<U+0001>'"},
      {"[\"" + invalid + "\", tru]", "line 1, column 10",
       "value - invalid literal; last read: '\"" + shown + "\", tru]'"},
      {"[" + invalid + "]", "line 1, column 2",
       "value - invalid literal; last read: '[" + shown + "'"},
      {"[\"ab" + invalid + "\x01\"]", "line 1, column 6",
       "value - " + soh + "; last read: '\"ab" + shown + "<U+0001>'"},
      {"[1e999, tru]", "line 1, column 12", "value - invalid literal; last read: '1e999, tru]'"},
      {"[\"" + invalid + invalid + "\",1e999,-1E400,\"x" + invalid + "\x02", "line 1, column 23",
       "value - " + stx + "; last read: '\"x" + shown + "<U+0002>'"},
      {"{\"a\":\"" + invalid + "\",\n\"b\":[1e999],\n\"c\":\"" + invalid + "\",\"d\":1e999 tru}",
       "line 3, column 22", "object - invalid literal; last read: '1e999 tru}'; expected '}'"},
      {"[\"" + invalid + "\",\n tru]", "line 2, column 5",
       "value - invalid literal; last read: '\"" + shown + "\",<U+000A> tru]'"},
      {"[\"" + invalid, "line 1, column 4",
       "value - invalid string: missing closing quote; last read: '\"" + shown + "'"},
      {"[\"" + invalid + "\"", "line 1, column 5", "array - unexpected end of input; expected ']'"},
      {"[\"\\" + invalid + "\"]", "line 1, column 4",
       "value - invalid string: forbidden character after backslash; last read: '\"\\" + shown +
           "'"},
  };
  // Each case must throw; a value returned counts as a failure.
  for (const auto& c : cases) {
    try {
      Parse(c.text);
      ADD_FAILURE() << "read: " << c.text;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.what(), "[json.exception.parse_error.101] parse error at " + c.where +
                              ": syntax error while parsing " + c.what)
          << c.text;
    }
  }
}

// "Name" and "NAME" fold alike, so "name" finds the later one, "last". "id" matches a key exactly
// and wins over "ID". Count 0 takes the scan path, 20 and 500 the indexed one.
TEST(Decoder, FindsTheExactKeyElseTheLastThatDiffersInCaseInObjectsOfAnySize) {
  for (int count : {0, 20, 500}) {
    std::string members = numberedObject(count);
    members.pop_back();
    std::string separator = count ? "," : "";
    Value doc = Parse(members + separator + R"("Name":"first","NAME":"last","id":"exact","ID":"other"})");
    const Value* name = Decoder::Find(doc, "name");
    const Value* id = Decoder::Find(doc, "id");
    ASSERT_TRUE(name && id) << count;
    EXPECT_EQ(*name, "last") << count;
    EXPECT_EQ(*id, "exact") << count;
    EXPECT_EQ(Decoder::Find(doc, "missing"), nullptr) << count;
  }
}

// The repeated "Name" keeps its first position, so three members are added. Case-free lookup of
// "name" picks the last folded match, "nAmE". After it is erased and the index filled anew, "NAME"
// is the last match, while "Name" is still found exactly.
TEST(Value, KeysThatDifferInCaseOnlyStayApartInObjectsOfAnySize) {
  for (int count : {0, 20, 500}) {
    std::string members = numberedObject(count);
    members.pop_back();
    std::string separator = count ? "," : "";
    Value doc = Parse(members + separator +
                      R"("Name":"first","NAME":"second","Name":"again","nAmE":"third"})");
    EXPECT_EQ(doc.size(), static_cast<size_t>(count) + 3) << count;
    EXPECT_EQ(doc["Name"], "again") << count;
    EXPECT_EQ(doc["NAME"], "second") << count;
    EXPECT_FALSE(doc.contains("name")) << count;
    EXPECT_EQ(*Decoder::Find(doc, "name"), "third") << count;
    doc.erase("nAmE");
    EXPECT_EQ(*Decoder::Find(doc, "name"), "second") << count;
    EXPECT_EQ(*Decoder::Find(doc, "Name"), "again") << count;
    EXPECT_EQ(std::prev(doc.end()).key(), "NAME") << count;
  }
}

// A key that counts how often the map reads it: its text is only to be had as a string_view.
class CountingKey {
 public:
  // Implicit, so the map can build it from a std::string. Each conversion to string_view, as keyAt
  // makes, counts one read.
  CountingKey(std::string_view text) : text_(text) {}
  operator std::string_view() const {
    ++reads;
    return text_;
  }
  // Shared by every key and set to zero before each phase, so it counts the reads of a whole
  // phase.
  static inline size_t reads = 0;

 private:
  std::string text_;
};

// Adding and finding keys reads a bounded number of keys each: keys that differ in case only must
// not share one run of the index.
TEST(InsertionOrderedMap, KeysThatDifferInCaseOnlyAreAddedAndFoundInConstantTime) {
  // All case variants of a 12-letter key but the one in lower case.
  const std::string lower = "abcdefghijkl";
  // 4096 patterns of upper and lower case. Pattern 0, all lower case, is left out, so 4095 keys
  // all fold to one key.
  const unsigned variants = 1u << lower.size();
  std::vector<std::string> keys;
  for (unsigned variant = 1; variant < variants; ++variant) {
    std::string key = lower;
    for (size_t i = 0; i < key.size(); ++i) {
      // Bit i of the pattern puts letter i in upper case.
      if (variant >> i & 1) key[i] = static_cast<char>(key[i] - 'a' + 'A');
    }
    keys.push_back(key);
  }
  // Every key lands in one marked folded_ slot, so exact lookups depend on shared_.
  InsertionOrderedMap<CountingKey, unsigned> map;
  CountingKey::reads = 0;
  for (unsigned variant = 1; variant < variants; ++variant) map.emplace(keys[variant - 1], variant);
  // At most 16 reads per key; a search run that grew with each variant would exceed this.
  EXPECT_LT(CountingKey::reads, 16 * keys.size());
  CountingKey::reads = 0;
  for (unsigned variant = 1; variant < variants; ++variant) {
    const std::string& key = keys[variant - 1];
    EXPECT_EQ(map.find(key)->second, variant);
    EXPECT_EQ(map.findIgnoringCase(key)->second, variant);
  }
  // The all-lower key is absent exactly, so the last variant added, 4095 (all upper case), is
  // picked.
  EXPECT_EQ(map.findIgnoringCase(lower)->second, variants - 1);
  EXPECT_EQ(map.findIgnoringCase(lower + "m"), map.end());
  EXPECT_LT(CountingKey::reads, 8 * keys.size());
}

TEST(Decoder, MatchesKeysWithoutRegardToCaseExactMatchWinning) {
  // "other" finds "Other" only through case folding, and "vorqId" is taken from its exact match.
  Value doc = Parse(R"({"VORQID":"folded","vorqId":"exact","Other":"x"})");
  Decoder decoder;
  std::string id, other, missing = "kept";
  decoder.String(doc, "vorqId", id);
  decoder.String(doc, "other", other);
  // An absent key leaves the output as it was.
  decoder.String(doc, "missing", missing);
  EXPECT_TRUE(decoder.Ok());
  EXPECT_EQ(id, "exact");
  EXPECT_EQ(other, "x");
  EXPECT_EQ(missing, "kept");
}

TEST(Decoder, NullCountsAsAbsentAndWrongTypesAreReportedAfterReading) {
  // Null leaves "kept" untouched. The number under "b" is recorded as an error, and "c" is still
  // decoded after it.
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
  // List clears the vector and adds a default element before each callback. The rejected number
  // therefore stays an empty string, and the callback's TypeError makes Ok false.
  decoder.List(doc, "items", items, [&](const Value& v, std::string& out) {
    if (v.is_string()) out = v.get<std::string>();
    else decoder.TypeError(v, "items", "string");
  });
  EXPECT_EQ(items, (std::vector<std::string>{"x", "", "z"}));
  EXPECT_FALSE(decoder.Ok());
}

}  // namespace
}  // namespace core::json
