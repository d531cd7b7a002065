/*
 * Checks ReplaceAll's single left-to-right pass and its empty-pattern and empty-text cases. Also
 * checks that JsonStringContent escapes as Quote does, without the quotes.
 */
#include "introspection/common/text.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(ReplaceAll, ReplacesEveryOccurrenceOnce) {
  EXPECT_EQ(ReplaceAll("a-X-b-X", "X", "XX"), "a-XX-b-XX");
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAll("none", "X", "Y"), "none");
  EXPECT_EQ(ReplaceAll("keep", "", "Y"), "keep");
  EXPECT_EQ(ReplaceAll("", "X", "Y"), "");
}

TEST(JsonStringContent, IsTheQuotedTextWithoutItsQuotes) {
  EXPECT_EQ(JsonStringContent("plain"), "plain");
  EXPECT_EQ(JsonStringContent("a\"b\\c\n<&>"), "a\\\"b\\\\c\\n\\u003c\\u0026\\u003e");
  EXPECT_EQ(JsonStringContent(""), "");
}

}  // namespace
}  // namespace common
