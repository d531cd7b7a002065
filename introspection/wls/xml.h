#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Reading the XML files of a domain home the way WebLogic writes them: elements and attributes are
// matched by local name only (the namespaces of the files are not checked), values are kept exactly
// as written, and no DTD or external entity is ever processed.
namespace wls {

// Parses `text`. A declared encoding other than UTF-8 is refused, and so is a document element
// whose local name is not `rootName` (an empty `rootName` accepts any). On failure returns false
// and sets `error` to the parser's message.
bool ParseXml(std::string_view text, std::string_view rootName, pugi::xml_document& document,
              std::string& error);

// The document element of a parsed document.
pugi::xml_node Root(const pugi::xml_document& document);

// Every element reached from `parent` along `path` ("a/b": children named b of children named a),
// in document order. Only direct children are followed at each step.
std::vector<pugi::xml_node> Elements(pugi::xml_node parent, std::string_view path);

// The character data directly inside `element` (text and CDATA, not that of nested elements).
std::string Text(pugi::xml_node element);

// The text of the last element on `path`, or the empty text when there is none: a single-valued
// field keeps the last of repeated elements.
std::string LastText(pugi::xml_node parent, std::string_view path);

// The texts of every element on `path`, in document order.
std::vector<std::string> Texts(pugi::xml_node parent, std::string_view path);

// The value of the attribute with local name `name`, or the empty text. Namespace declarations
// ("xmlns:p") are not attributes of the data; "xmlns" names the default namespace declaration.
std::string Attribute(pugi::xml_node element, std::string_view name);

// The namespace that `element`'s name is in, found from its prefix (or the default namespace)
// through the declarations on it and its ancestors; the empty text when it is in none.
std::string NamespaceOf(pugi::xml_node element);

// Decodes every element on `path` into a record with `decodeOne(pugi::xml_node)`.
template <class Decode>
auto Records(pugi::xml_node parent, std::string_view path, Decode decodeOne) {
  std::vector<std::invoke_result_t<Decode, pugi::xml_node>> records;
  for (pugi::xml_node element : Elements(parent, path)) records.push_back(decodeOne(element));
  return records;
}

}  // namespace wls
