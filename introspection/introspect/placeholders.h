#pragma once

#include <map>
#include <string>

#include "introspection/vorqstudio/spec/spec.h"

// The words that the domain stylesheets leave in their output, and what replaces them. Values
// that land inside a JSON string are escaped on the way in, so that the text stays valid JSON
// whatever a domain's names hold.
namespace introspect {

// The generated variables: "targeting", "targeting.has-as", "cluster.<cluster>.product",
// "rcu.url", "rcu.prefix". A missing variable counts as the empty text.
using Variables = std::map<std::string, std::string>;

// Every PRODUCT_TARGETING_AS, then every PRODUCT_TARGETING (the shorter word is the start of the
// longer one), by the product lists of the variables.
std::string FillProductTargeting(const std::string& text, const Variables& variables);

// Every occurrence of the default compute logical definition id, when `id` is not empty.
std::string FillComputeLogicalDefinition(const std::string& text, const std::string& id);

// What the platform-model text's placeholders become besides the variables.
struct ModelValues {
  std::string blueprintId;
  std::string dataSources;    // node-template members, each followed by a comma
  std::string adminAddress;   // taken only when `soacs` is on
  std::string environmentId;  // "" keeps the default
  std::string infraId;        // "" keeps the default
  bool soacs = false;
};

// Fills the blueprint id, each cluster's product (the placeholder takes the whole cluster name
// that the model stylesheet writes before it, from the start of its JSON string or from after
// "zqj.wls.Cluster-", so that a cluster named like the end of another is never taken for it; a
// cluster without a product keeps its own name; the name is looked for escaped as
// core::json::Quote escapes it, which is how the domain stylesheets' json:string writes it), the
// product targeting, the repository URL and prefix, the data sources, and the cloud and
// environment identifiers.
std::string FillModel(std::string text, const Variables& variables, const ModelValues& values);

// Parses a filled document text and renames the node templates whose keys hold "/" (the model
// server refuses them): "/" becomes "-" in the key, the id and the vorqId value. Returns false
// with the parser's error when the text is not a document.
bool SanitiseVorqBlueprintPayload(const std::string& text, vorqstudio::spec::Blueprint& blueprint,
                                  std::string& error);
bool SanitiseVorqModelPayload(const std::string& text, vorqstudio::spec::PlatformModel& model,
                              std::string& error);

// The first occurrence of `from` replaced by `to`, in place when `text` is handed over.
std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to);

}  // namespace introspect
