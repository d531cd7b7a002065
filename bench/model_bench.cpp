// How reading fc.json grows with the number of node templates: the whole document parsed and its
// node templates decoded, then every product's properties decoded as the runsheet builders do.
#include <benchmark/benchmark.h>

#include <cctype>
#include <string>

#include "apply/model/model.h"
#include "core/json.h"

namespace {

// How much a managed server's node template carries: only its name, as in the platform models the
// patch run is given (about 150 bytes a node template), or also groups of properties and a
// requirement, as the introspection writes them (about 450 bytes).
enum class Servers { Named, Introspected };

std::string managedServer(const std::string& n, Servers servers) {
  const std::string head = R"("zqj.wls.ManagedServer-)" + n + R"(":{"id":"zqj.wls.ManagedServer-)" + n +
                           R"(","name":"server)" + n + R"(","type":"zqj.wls.ManagedServer","properties":{"name":{"_value":"server)" + n;
  if (servers == Servers::Named) return head + R"("}},"requirements":{},"capabilities":{}})";
  return head + R"("},"listenPort":{"_value":"8001"},"ssl":{"enabled":{"_value":"true"},"listenPort":{"_value":"9001"}},)"
                R"("log":{"fileName":{"_value":"logs/server.log"},"rotationType":{"_value":"bySize"}}},)"
                R"("requirements":{"zqj.def.Product":["zqj.def.Product-p0"]},"capabilities":{}})";
}

// One product node template with three patches for every nine managed servers.
std::string syntheticPlatformModel(int nodeTemplates, Servers servers) {
  std::string text = R"({"data":{"nodeTemplates":{)";
  for (int i = 0; i < nodeTemplates; ++i) {
    std::string n = std::to_string(i);
    if (i) text += ',';
    if (i % 10 == 0) {
      text += R"("zqj.def.Product-p)" + n + R"(":{"id":"zqj.def.Product-p)" + n +
              R"(","name":"p)" + n + R"(","type":"zqj.def.Product","properties":{"home":{"_value":"/u01/fmw"},)"
              R"("version":{"_value":"12.2.1.3.0"},"patch":[)";
      for (int p = 0; p < 3; ++p) {
        text += (p ? "," : "") + std::string(R"({"vorqId":{"_value":"P)") + n + "-" + std::to_string(p) +
                R"("},"file":{"_value":"/patches/p.zip"},"description":{"_value":"a patch"},)"
                R"("prereqPatchIds":{"_value":""},"ensure":{"_value":"present"}})";
      }
      text += R"(]},"requirements":{},"capabilities":{}})";
    } else {
      text += managedServer(n, servers);
    }
  }
  return text + "}}}";
}

void BM_ReadAndDecodePlatformModel(benchmark::State& state) {
  const int nodeTemplates = static_cast<int>(state.range(0));
  const std::string text = syntheticPlatformModel(nodeTemplates, static_cast<Servers>(state.range(1)));
  for (auto _ : state) {
    model::Decoded<model::Model> decoded = model::DecodePlatformModel(text);
    if (!decoded.error.empty()) state.SkipWithError(decoded.error.c_str());
    size_t patches = 0;
    for (const auto& [key, nodeTemplate] : decoded.record.Data.NodeTemplates) {
      if (model::IsPatchedProduct(nodeTemplate))
        patches += model::LoadProductFromRawJSON(nodeTemplate.Properties).record.Patches.size();
    }
    benchmark::DoNotOptimize(patches);
  }
  state.SetComplexityN(nodeTemplates);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// One object of many members, as "nodeTemplates" is: parsing it and looking every member up.
void BM_ParseAndLookUpManyKeys(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  std::string text = "{";
  for (int i = 0; i < keys; ++i) text += (i ? ",\"Key" : "\"Key") + std::to_string(i) + "\":" + std::to_string(i);
  text += "}";
  for (auto _ : state) {
    core::json::Value document = core::json::Parse(text);
    size_t found = 0;
    for (int i = 0; i < keys; ++i) found += core::json::Decoder::Find(document, "key" + std::to_string(i)) != nullptr;
    if (found != static_cast<size_t>(keys)) state.SkipWithError("a key was not found");
  }
  state.SetComplexityN(keys);
}

// A platform model whose node templates are named by all 65,536 case variants of one 16-letter
// key (about 2 MB): keys that differ in case only are read as quickly as distinct ones.
std::string caseVariantsModel() {
  const std::string name = "managedserverone";
  std::string text = R"({"data":{"nodeTemplates":{)";
  for (unsigned variant = 0; variant < (1u << name.size()); ++variant) {
    std::string key = name;
    for (size_t i = 0; i < key.size(); ++i) {
      if (variant >> i & 1)
        key[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[i])));
    }
    text += (variant ? ",\"" : "\"") + key + R"(":{"name":"s)" + std::to_string(variant) + R"("})";
  }
  return text + "}}}";
}

void BM_ReadCaseVariantsOfOneKey(benchmark::State& state) {
  const std::string text = caseVariantsModel();
  for (auto _ : state) {
    model::Decoded<model::Model> decoded = model::DecodePlatformModel(text);
    if (decoded.record.Data.NodeTemplates.size() != 65536)
      state.SkipWithError("a node template was lost");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_ReadAndDecodePlatformModel)
    ->ArgsProduct({{25000, 100000, 400000}, {static_cast<int>(Servers::Named), static_cast<int>(Servers::Introspected)}})
    ->ArgNames({"nodeTemplates", "introspectedServers"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndLookUpManyKeys)->Arg(25000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ReadCaseVariantsOfOneKey)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
