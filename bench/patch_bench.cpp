// How runsheet building and patch ordering grow with the number of patches: synthetic platform
// models with chains of prerequisites, half of the patches installed, the log sent to /dev/null.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "apply/action/fake_runner.h"
#include "apply/action/runsheet.h"
#include "apply/sort/sort.h"
#include "core/log.h"

namespace {

// Every chainLength-th patch starts a new chain with no prerequisite, so 1000 patches form 100
// chains of 10.
constexpr int chainLength = 10;

// Patch i names patch i-1 as its prerequisite, except at the start of every chain; patches are
// listed newest first so that prerequisites are met after the patches that name them.
model::Model syntheticModel(int patches, int products) {
  model::Model input;
  model::InputNodeTemplate& fmw = input.Data.NodeTemplates["zqj.wls.Fmw-1"];
  fmw.ID = "zqj.wls.Fmw-1";
  fmw.Properties = core::json::Value{{"home", {{"_value", "/fmw"}}}, {"version", {{"_value", "12.2.1.3.0"}}}};
  // One JSON array of patches per product, filled below and stored as that product's "patch"
  // property.
  std::vector<core::json::Value> lists(products, core::json::Value::array());
  // Going from the highest index down lists P(i) before its prerequisite P(i-1) in each array.
  for (int i = patches - 1; i >= 0; --i) {
    std::string prereq = i % chainLength == 0 ? "" : "P" + std::to_string(i - 1);
    // Patch i goes to product i mod products, so a chain's links are spread over the products:
    // with 4, P1 lands in p1 and its prerequisite P0 in p0.
    lists[i % products].push_back({{"vorqId", {{"_value", "P" + std::to_string(i)}}},
                                   {"prereqPatchIds", {{"_value", prereq}}},
                                   {"ensure", {{"_value", "present"}}}});
  }
  for (int p = 0; p < products; ++p) {
    model::InputNodeTemplate& product = input.Data.NodeTemplates["zqj.def.Product-p" + std::to_string(p)];
    product.ID = "zqj.def.Product-p" + std::to_string(p);
    product.Type = "zqj.def.Product";
    product.Properties = core::json::Value{{"home", {{"_value", "/fmw"}}}, {"patch", lists[p]}};
  }
  return input;
}

action::FakeRunner halfInstalled(int patches) {
  action::FakeRunner fake;
  // Every even-numbered patch is recorded as installed under "/fmw", the home that all synthetic
  // products share.
  for (int i = 0; i < patches; i += 2) fake.installedByHome["/fmw"].push_back("P" + std::to_string(i));
  return fake;
}

// Sends the log to /dev/null for the object's lifetime, so log printing is still timed but writes
// nothing visible.
class QuietLog {
 public:
  QuietLog() : sink_(std::fopen("/dev/null", "w")) {
    core::log::SetDateTimePrefix(false);
    core::log::SetOutput(sink_);
  }
  ~QuietLog() {
    // Output is reset before the file is closed, so no later print goes to a closed stream.
    core::log::SetOutput(nullptr);
    std::fclose(sink_);
  }

 private:
  std::FILE* sink_;
};

void BM_BuildRunsheet(benchmark::State& state) {
  const int patches = static_cast<int>(state.range(0));
  model::Model input = syntheticModel(patches, 4);
  action::FakeRunner fake = halfInstalled(patches);
  action::ScopedActionRunner scoped(&fake);
  model::Product fmw = model::LoadProductFromRawJSON(input.Data.NodeTemplates.at("zqj.wls.Fmw-1").Properties).record;
  // Created after the model and product are loaded, so the log is silenced only from here on.
  QuietLog quiet;
  for (auto _ : state) {
    benchmark::DoNotOptimize(action::BuildRunsheet(input.Data.NodeTemplates.at("zqj.wls.Fmw-1"), fmw, input));
  }
  state.SetComplexityN(patches);
}

void BM_Sort(benchmark::State& state) {
  const int patches = static_cast<int>(state.range(0));
  model::Model input = syntheticModel(patches, 4);
  action::FakeRunner fake;
  action::ScopedActionRunner scoped(&fake);
  model::Product fmw = model::LoadProductFromRawJSON(input.Data.NodeTemplates.at("zqj.wls.Fmw-1").Properties).record;
  QuietLog quiet;
  // Built once outside the loop, so only Sort is timed; its output node templates are what Sort
  // reads.
  action::Runsheet runsheet = action::BuildRunsheet(input.Data.NodeTemplates.at("zqj.wls.Fmw-1"), fmw, input);
  for (auto _ : state) {
    sort::Ordered ordered = sort::Sort(runsheet.output.Data.NodeTemplates);
    // These chains have no cycles or removals, so an error means the ordering broke, and the run
    // is skipped with its text.
    if (!ordered.error.empty()) state.SkipWithError(ordered.error.c_str());
    benchmark::DoNotOptimize(ordered);
  }
  state.SetComplexityN(patches);
}

// Complexity() fits the times measured at the three Args against the patch count given to
// SetComplexityN.
BENCHMARK(BM_BuildRunsheet)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_Sort)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
