/*
 * Parses XML text as UTF-8 into a pugixml document and looks things up in it by local name.
 * ParseXml must succeed before the lookups are used; it refuses another declared encoding or an
 * unexpected root and reports the failing line. Elements follows a slash-separated path one child
 * level per step, and Text, LastText and Texts build on it.
 */
#include "introspection/wls/xml.h"

#include <algorithm>
#include <cctype>

namespace wls {

namespace {

// Drops everything up to the first colon: "d:domain" gives "domain".
std::string_view localName(std::string_view qualified) {
  size_t colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// The four-iterator std::equal also compares the lengths, so a longer name never matches.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

size_t lineOf(std::string_view text, ptrdiff_t offset) {
  size_t end = std::min(text.size(), static_cast<size_t>(std::max<ptrdiff_t>(offset, 0)));
  return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + end, '\n'));
}

// Whitespace-only text is kept (a value is what stands in the file); line ends are normalised as
// XML requires; attribute values are not otherwise changed. No DOCTYPE is interpreted.
constexpr unsigned parseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol |
                                  pugi::parse_ws_pcdata | pugi::parse_declaration;

// Each level keeps only the direct element children whose local name matches the head segment, and
// recurses with the rest of the path. Results are appended depth-first, so they stay in document
// order.
void collect(pugi::xml_node parent, std::string_view path, std::vector<pugi::xml_node>& out) {
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (pugi::xml_node child : parent.children()) {
    if (child.type() != pugi::node_element || localName(child.name()) != head) continue;
    if (slash == std::string_view::npos) {
      out.push_back(child);
    } else {
      collect(child, path.substr(slash + 1), out);
    }
  }
}

}  // namespace

bool ParseXml(std::string_view text, std::string_view rootName, pugi::xml_document& document,
              std::string& error) {
  // encoding_utf8 forces UTF-8 whatever the declaration says, hence the check below.
  pugi::xml_parse_result result =
      document.load_buffer(text.data(), text.size(), parseOptions, pugi::encoding_utf8);
  if (!result) {
    error = "XML syntax error on line " + std::to_string(lineOf(text, result.offset)) + ": " +
            result.description();
    return false;
  }
  for (pugi::xml_node node : document.children()) {
    if (node.type() != pugi::node_declaration) continue;
    std::string_view encoding = node.attribute("encoding").value();
    // An absent or empty encoding attribute counts as UTF-8.
    if (!encoding.empty() && !equalsIgnoringCase(encoding, "utf-8")) {
      error = "xml: encoding \"" + std::string(encoding) + "\" declared but only UTF-8 is read";
      return false;
    }
  }
  // The root's prefix is ignored: "p:domain" satisfies "domain".
  std::string_view found = localName(Root(document).name());
  if (!rootName.empty() && found != rootName) {
    error = "expected element type <" + std::string(rootName) + "> but have <" +
            std::string(found) + ">";
    return false;
  }
  return true;
}

pugi::xml_node Root(const pugi::xml_document& document) { return document.document_element(); }

std::vector<pugi::xml_node> Elements(pugi::xml_node parent, std::string_view path) {
  std::vector<pugi::xml_node> out;
  collect(parent, path, out);
  return out;
}

std::string Text(pugi::xml_node element) {
  std::string text;
  // Comments are not among parseOptions, so they leave no node, and the text on either side of one
  // is still joined.
  for (pugi::xml_node child : element.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      text += child.value();
  }
  return text;
}

std::string LastText(pugi::xml_node parent, std::string_view path) {
  std::vector<pugi::xml_node> elements = Elements(parent, path);
  return elements.empty() ? std::string() : Text(elements.back());
}

std::vector<std::string> Texts(pugi::xml_node parent, std::string_view path) {
  std::vector<std::string> texts;
  for (pugi::xml_node element : Elements(parent, path)) texts.push_back(Text(element));
  return texts;
}

std::string Attribute(pugi::xml_node element, std::string_view name) {
  for (pugi::xml_attribute attribute : element.attributes()) {
    std::string_view qualified = attribute.name();
    // A bare "xmlns" attribute has the local name "xmlns", so it is still returned when asked for.
    if (qualified.starts_with("xmlns:")) continue;
    if (localName(qualified) == name) return attribute.value();
  }
  return std::string();
}

std::string NamespaceOf(pugi::xml_node element) {
  std::string_view qualified = element.name();
  size_t colon = qualified.find(':');
  const std::string declaration = colon == std::string_view::npos
                                      ? "xmlns"
                                      : "xmlns:" + std::string(qualified.substr(0, colon));
  // The nearest declaration wins; xmlns="" or an undeclared prefix yields the empty text.
  for (pugi::xml_node node = element; node.type() == pugi::node_element; node = node.parent()) {
    pugi::xml_attribute declared = node.attribute(declaration.c_str());
    if (declared) return declared.value();
  }
  return std::string();
}

}  // namespace wls
