// The fc.json reader of both programs: the platform model, then every node template's properties
// decoded as each loader would (product in both editions, domain, server), and the output model
// written back, which must always be JSON that the reader accepts.
#include "apply/model/model.h"
#include "fuzz/input.h"

namespace {

model::OutputNodeTemplate decodeAll(const model::InputNodeTemplate& nodeTemplate) {
  model::IsPatchedProduct(nodeTemplate);
  model::Decoded<model::Product> product = model::LoadProductFromRawJSON(nodeTemplate.Properties);
  model::LoadProductFromRawJSON(nodeTemplate.Properties, model::Edition::Sparc);
  model::LoadDomainFromRawJSON(nodeTemplate.Properties);
  model::LoadServerFromRawJSON(nodeTemplate.Properties);
  model::ClassOfVersion(product.record.Version.Value);
  return {nodeTemplate.ID, nodeTemplate.Name, nodeTemplate.Type, product.record};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  model::Decoded<model::Model> input = model::DecodePlatformModel(fuzz::Text(data, size));
  model::OutputModel output;
  for (const auto& [key, nodeTemplate] : input.record.Data.NodeTemplates)
    output.Data.NodeTemplates[key] = decodeAll(nodeTemplate);
  for (model::Edition edition : {model::Edition::Full, model::Edition::Sparc}) {
    core::json::Parse(model::Encode(output, edition));  // throws, and so fails, on bad output
    model::DumpText(output, edition);
  }
  return 0;
}
