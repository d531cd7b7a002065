/*
 * Table-driven tests of Sort and Dependants. Each case builds a single-node-template runsheet from
 * PatchSpec triples of id, prerequisite text and ensure, then compares the ordered ids or the
 * error text. The order cases pin the tie-breaks: ready patches keep list order, and removals go
 * before additions. The error cases cover each consistency message and cycles, and one test shows
 * that the partial order survives a cycle.
 */
#include "apply/sort/sort.h"

#include <gtest/gtest.h>

#include "apply/sort/testing.h"

namespace sort {
namespace {

using Spec = testing::PatchSpec;
using testing::NodeTemplates;
using testing::Runsheet;

// Only ids are compared, so a failure prints a short, readable list.
std::vector<std::string> ids(const PatchGraph& graph) {
  std::vector<std::string> out;
  for (const PatchToApply& p : graph) out.push_back(p.Details.ID.Value);
  return out;
}

struct OrderCase {
  const char* name;
  std::vector<Spec> patches;
  std::vector<std::string> order;
};

// In "two prerequisites", B and A are ready in list order; taking B leaves C waiting for A, so C
// comes last.
TEST(Sort, OrdersPrerequisitesFirstAndRemovalsAfterTheirDependants) {
  // In "prefix ids", nothing names "12" exactly, so the removal is ready at once and is taken
  // before the ready addition "312".
  const OrderCase cases[] = {
      {"empty", {}, {}},
      {"chain in reverse list order", {{"C", "B", "present"}, {"B", "A", ""}, {"A", "", "present"}}, {"A", "B", "C"}},
      {"independent keep list order", {{"2", "", "present"}, {"1", "", "present"}}, {"2", "1"}},
      {"removal of a prerequisite after its removed dependant", {{"X", "", "absent"}, {"Y", "X", "absent"}}, {"Y", "X"}},
      {"removal taken before a ready addition", {{"P", "", "present"}, {"R", "", "absent"}}, {"R", "P"}},
      {"reapplied ordered as present", {{"B", "A", "reapplied"}, {"A", "", "present"}}, {"A", "B"}},
      {"two prerequisites", {{"C", "A,B", "present"}, {"B", "", "present"}, {"A", "", "present"}}, {"B", "A", "C"}},
      {"prefix ids are distinct patches", {{"12", "", "absent"}, {"312", "", "present"}, {"5", "312", "present"}},
       {"12", "312", "5"}},
  };
  // Each expectation streams the case name, so a failure tells which row broke.
  for (const OrderCase& c : cases) {
    Ordered result = Sort(Runsheet(c.patches));
    EXPECT_EQ(result.error, "") << c.name;
    EXPECT_EQ(ids(result.graph), c.order) << c.name;
  }
}

struct ErrorCase {
  std::vector<Spec> patches;
  std::string error;
};

TEST(Sort, RefusesInconsistentRunsheets) {
  // The message reported is that of the first patch, in runsheet order, that breaks a rule; in the
  // "present" then "absent" case, B's check fires before A's.
  const ErrorCase cases[] = {
      {{{"B", "A", "present"}}, "Patch 'B' has dependent patch 'A' which cannot be found in configuration"},
      {{{"B", "A, C", "present"}, {"A", "", ""}, {"C", "", ""}},
       "Patch 'B' has dependent patch ' C' which cannot be found in configuration"},
      {{{"B", "A", "present"}, {"A", "", "absent"}}, "Patch 'B' has dependent patch 'A' which is configured to be removed"},
      {{{"A", "", "absent"}, {"B", "A", "present"}}, "Patch 'A' has dependent patch 'B' which is not configured to be removed"},
      {{{"A", "", "absent"}, {"B", "A", "reapplied"}}, "Patch 'A' has dependent patch 'B' which is not configured to be removed"},
      {{{"A", "", "Absent"}}, "Unexpected patch state found: 'Absent'"},
      {{{"A", "B", "present"}, {"B", "A", "present"}}, "Circular dependency found"},
      {{{"S", "S", "present"}}, "Circular dependency found"},
  };
  // The expected message doubles as the case label.
  for (const ErrorCase& c : cases) EXPECT_EQ(Sort(Runsheet(c.patches)).error, c.error) << c.error;
}

TEST(Sort, CircularDependencyKeepsThePatchesOrderedBefore) {
  // A has no prerequisites and is taken before B and C are found waiting on each other.
  Ordered result = Sort(Runsheet({{"A", "", "present"}, {"B", "C", "present"}, {"C", "B", "present"}}));
  EXPECT_EQ(result.error, "Circular dependency found");
  EXPECT_EQ(ids(result.graph), std::vector<std::string>{"A"});
}

TEST(Sort, RecordsCarryTheirNodeTemplatesHomeAndId) {
  // Keys sort "zqj.def.Product-osb" before "zqj.def.Product-weblogic", so O is walked first, yet O
  // waits for W and comes after it.
  NodeTemplates nodeTemplates = Runsheet({{"W", "", "present"}}, "zqj.def.Product-weblogic");
  nodeTemplates.merge(Runsheet({{"O", "W", "present"}}, "zqj.def.Product-osb"));
  Ordered result = Sort(nodeTemplates);
  ASSERT_EQ(ids(result.graph), (std::vector<std::string>{"W", "O"}));
  // Runsheet sets each home to "/home/" followed by the key.
  EXPECT_EQ(result.graph[0].Home, "/home/zqj.def.Product-weblogic");
  EXPECT_EQ(result.graph[1].ProductID, "zqj.def.Product-osb");
}

TEST(Dependants, ComparePiecesExactly) {
  // "a" names "312", which is not "12"; "c" names "12" twice but is listed once; "d" names two
  // empty pieces.
  NodeTemplates nodeTemplates = Runsheet({{"a", "312", ""}, {"b", "12,x", ""}, {"c", "12,12", ""}, {"d", ",", ""}});
  EXPECT_EQ(GetPatchesThatDependendOnThis(nodeTemplates, "12"), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(GetPatchesThatDependendOnThis(nodeTemplates, ""), std::vector<std::string>{"d"});
  // An empty prerequisite text adds no pieces, so "e" does not count as a dependant of "".
  EXPECT_EQ(GetPatchesThatDependendOnThis(Runsheet({{"e", "", ""}}), ""), std::vector<std::string>{});
  EXPECT_EQ(SplitPrerequisites("a,,b "), (std::vector<std::string>{"a", "", "b "}));
}

}  // namespace
}  // namespace sort
