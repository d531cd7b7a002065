/*
 * Checks sparc_sort::Sort on runsheets that the Runsheet helper builds from a map of product to
 * patch specs, read here as id, comma-separated prerequisites and ensure state. Most cases go
 * through orderOf, which flags any error and returns the ids in graph order. The cycle cases call
 * Sort directly so that they can see both the error and the partial graph.
 */
#include "sparc-edition/sort/sort.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apply/sort/testing.h"

namespace sparc_sort {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using P = sort::testing::PatchSpec;
using sort::testing::Runsheet;

std::vector<std::string> ids(const sort::PatchGraph& graph) {
  std::vector<std::string> out;
  for (const sort::PatchToApply& patch : graph) out.push_back(patch.Details.ID.Value);
  return out;
}

std::vector<std::string> orderOf(const std::map<std::string, std::vector<P>>& products) {
  sort::Ordered ordered = Sort(Runsheet(products));
  EXPECT_EQ(ordered.error, "");
  return ids(ordered.graph);
}

TEST(SparcSort, EmptyRunsheet) {
  sort::Ordered ordered = Sort({});
  EXPECT_EQ(ordered.error, "");
  EXPECT_THAT(ordered.graph, IsEmpty());
}

TEST(SparcSort, LayersInAscendingByteOrderOfIds) {
  EXPECT_THAT(orderOf({{"fmw", {{"C", "B", "present"}, {"B", "A", ""}, {"A", "", "present"}}}}),
              ElementsAre("A", "B", "C"));
  EXPECT_THAT(orderOf({{"fmw", {{"200", "", "present"}, {"100", "", "present"}}}}),
              ElementsAre("100", "200"));
  // The first layer holds 999 and 1000, which wait for nothing; "1000" sorts first because byte
  // '1' is below '9'. z names 1000, so it forms the second layer.
  EXPECT_THAT(orderOf({{"fmw", {{"999", "", ""}, {"1000", "", ""}, {"z", "1000", ""}}}}),
              ElementsAre("1000", "999", "z"));
}

// Product b's patch 2 names patch 1 of product a, so the record from product a comes first; its
// home is /home/ followed by the product name.
TEST(SparcSort, RecordsCarryTheHomeAndProductOfTheirNodeTemplate) {
  sort::Ordered ordered = Sort(
      Runsheet({{"zqj.def.Product-b", {{"2", "1", ""}}}, {"zqj.def.Product-a", {{"1", "", ""}}}}));
  ASSERT_EQ(ordered.graph.size(), 2u);
  EXPECT_EQ(ordered.graph[0].ProductID, "zqj.def.Product-a");
  EXPECT_EQ(ordered.graph[0].Home, "/home/zqj.def.Product-a");
  EXPECT_EQ(ordered.graph[1].ProductID, "zqj.def.Product-b");
}

// In the last case the first layer is " C" then B, because a space byte sorts below any letter; A
// names B, so it comes after both.
TEST(SparcSort, MissingAndRemovedPrerequisitesHoldNothingBack) {
  // A prerequisite on no node template is ignored.
  EXPECT_THAT(orderOf({{"fmw", {{"B", "X", "present"}, {"A", "B", ""}}}}), ElementsAre("B", "A"));
  // A prerequisite to be removed does not hold its dependant back; the removal waits instead.
  EXPECT_THAT(orderOf({{"fmw", {{"A", "", "absent"}, {"B", "A", "present"}}}}),
              ElementsAre("B", "A"));
  // A blank after a comma makes a piece that matches no id.
  EXPECT_THAT(orderOf({{"fmw", {{"A", "B, C", ""}, {"B", "", ""}, {" C", "", ""}}}}),
              ElementsAre(" C", "B", "A"));
}

TEST(SparcSort, RemovalsWaitForTheirDependantsButNotForOwnPrerequisitesDependants) {
  // Y names only X, which is to be removed, so Y waits for nothing; X names nothing, so it waits
  // for Y, which names it.
  EXPECT_THAT(orderOf({{"fmw", {{"X", "", "absent"}, {"Y", "X", "absent"}}}}),
              ElementsAre("Y", "X"));
  // A removal naming a prerequisite waits for that prerequisite, not for patches naming it.
  EXPECT_THAT(
      orderOf({{"fmw", {{"A", "", "present"}, {"R", "A", "absent"}, {"S", "R", "absent"}}}}),
      ElementsAre("A", "S", "R"));
}

// 12 waits for nothing and shares the first layer with 312, ahead of it by byte order; A waits for
// 312, which stays.
TEST(SparcSort, DependantsAreFoundByExactPiecesNotSubstrings) {
  // "12" must not count as a prerequisite of a patch that names "312".
  EXPECT_THAT(orderOf({{"fmw", {{"12", "", "absent"}, {"A", "312", "absent"}, {"312", "", ""}}}}),
              ElementsAre("12", "312", "A"));
}

TEST(SparcSort, ReappliedAndOtherStatesAreOrderedByPrerequisitesAlone) {
  // "Absent" with a capital is not read as a removal, so B simply waits for A.
  EXPECT_THAT(orderOf({{"fmw", {{"B", "A", "reapplied"}, {"A", "", "Absent"}}}}),
              ElementsAre("A", "B"));
}

TEST(SparcSort, DuplicateIdsGiveOneRecord) {
  EXPECT_THAT(orderOf({{"a", {{"1", "", ""}}}, {"b", {{"1", "", ""}, {"2", "", ""}}}}),
              ElementsAre("1", "2"));
}

TEST(SparcSort, CycleReturnsTheLayersResolvedBefore) {
  // B names itself, so it keeps waiting after A is taken; in the second case A and B wait on each
  // other while C is taken first.
  sort::Ordered selfNamed = Sort(Runsheet({{"fmw", {{"A", "", ""}, {"B", "A,B", ""}}}}));
  EXPECT_EQ(selfNamed.error, "Circular dependency found");
  EXPECT_THAT(ids(selfNamed.graph), ElementsAre("A"));
  sort::Ordered pair = Sort(Runsheet({{"fmw", {{"A", "B", ""}, {"B", "A", ""}, {"C", "", ""}}}}));
  EXPECT_EQ(pair.error, "Circular dependency found");
  EXPECT_THAT(ids(pair.graph), ElementsAre("C"));
}

}  // namespace
}  // namespace sparc_sort
