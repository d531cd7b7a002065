/*
 * Tests the XML helpers on small inline documents: local-name matching, values kept as written,
 * ParseXml refusals, namespace lookup and entities left unexpanded.
 */
#include "introspection/wls/xml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wls {
namespace {

// An empty root name accepts any document element; EXPECT_TRUE does not stop the test, so the root
// is returned even after a failure.
pugi::xml_node parseOk(pugi::xml_document& document, std::string_view text) {
  std::string error;
  EXPECT_TRUE(ParseXml(text, "", document, error)) << error;
  return Root(document);
}

std::string parseError(std::string_view text, std::string_view root = "") {
  pugi::xml_document document;
  std::string error;
  EXPECT_FALSE(ParseXml(text, root, document, error));
  return error;
}

TEST(Xml, MatchesElementsAndAttributesByLocalNameOnDirectChildrenOnly) {
  pugi::xml_document document;
  pugi::xml_node root =
      parseOk(document, R"(<d:domain xmlns:d="urn:a" xmlns="urn:b" xmlns:name="urn:c"
      x:name="attr">
    <d:server><name>s1</name><jta><cluster>nested</cluster></jta><cluster>c1</cluster></d:server>
    <server><name>s2</name></server>
    <other><server><name>deeper</name></server></other>
  </d:domain>)");
  // d:server and server both match by local name; the server inside other is not a direct child
  // and is left out.
  std::vector<pugi::xml_node> servers = Elements(root, "server");
  ASSERT_EQ(servers.size(), 2u);
  // "nested" sits one level deeper under jta, so only "c1" is found.
  EXPECT_EQ(LastText(servers[0], "cluster"), "c1");
  EXPECT_EQ(Texts(root, "server/name"), (std::vector<std::string>{"s1", "s2"}));
  // x:name matches by local name, while the declaration xmlns:name is skipped.
  EXPECT_EQ(Attribute(root, "name"), "attr");
  EXPECT_EQ(Attribute(root, "xmlns"), "urn:b");
  EXPECT_EQ(Attribute(root, "missing"), "");
}

TEST(Xml, KeepsValuesAsWrittenAndTheLastOfRepeatedElements) {
  pugi::xml_document document;
  pugi::xml_node root = parseOk(document,
                                "<r><v>first</v><v>  two\r\n lines </v><e/><w>   </w>"
                                "<c>a<![CDATA[<b>]]>&amp;<!-- note -->z<i>skipped</i></c>"
                                "<a at=\"x\ty\"/></r>");
  // The CR LF becomes LF, and the surrounding spaces stay.
  EXPECT_EQ(LastText(root, "v"), "  two\n lines ");
  EXPECT_EQ(LastText(root, "e"), "");
  EXPECT_EQ(LastText(root, "w"), "   ");
  EXPECT_EQ(LastText(root, "absent"), "");
  // Text joins "a", the CDATA "<b>", the unescaped "&" and "z", dropping the comment and the
  // nested i.
  EXPECT_EQ(LastText(root, "c"), "a<b>&z");
  EXPECT_EQ(Attribute(Elements(root, "a").front(), "at"), "x\ty");
}

TEST(Xml, RefusesOtherEncodingsWrongRootsAndMalformedText) {
  EXPECT_EQ(parseError("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><domain/>"),
            "xml: encoding \"ISO-8859-1\" declared but only UTF-8 is read");
  pugi::xml_document document;
  std::string error;
  // The lowercase 'utf-8' passes the case-insensitive check, and the p prefix of the root is
  // ignored.
  EXPECT_TRUE(ParseXml("<?xml version='1.0' encoding='utf-8'?><p:domain xmlns:p='u'/>", "domain",
                       document, error))
      << error;
  EXPECT_EQ(parseError("<deployment-plan/>", "domain"),
            "expected element type <domain> but have <deployment-plan>");
  EXPECT_NE(parseError(""), "");
  // The mismatched end tag is on the second line. Only the prefix is compared, because the rest is
  // pugixml's description.
  EXPECT_EQ(parseError("<domain>\n<name>x</nme>\n</domain>").substr(0, 26),
            "XML syntax error on line 2");
}

TEST(Xml, NamespaceOfFollowsThePrefixThroughTheAncestors) {
  pugi::xml_document document;
  pugi::xml_node root = parseOk(document, R"(<d:domain xmlns:d="urn:a" xmlns="urn:b">
    <server><d:name/><inner xmlns=""><e/></inner><p:x xmlns:p="urn:c"/><q:y/></server>
  </d:domain>)");
  pugi::xml_node server = Elements(root, "server").front();
  struct Case {
    pugi::xml_node element;
    std::string expected;
  };
  // inner's xmlns="" clears the default namespace for e, and q is declared nowhere, so both give
  // the empty text.
  for (const Case& c : std::vector<Case>{
           {root, "urn:a"},
           {server, "urn:b"},
           {Elements(server, "name").front(), "urn:a"},
           {Elements(server, "inner/e").front(), ""},
           {Elements(server, "x").front(), "urn:c"},
           {Elements(server, "y").front(), ""},
       })
    EXPECT_EQ(NamespaceOf(c.element), c.expected) << c.element.name();
  // Loading again replaces what the document held.
  EXPECT_EQ(NamespaceOf(parseOk(document, "<domain/>")), "");
}

TEST(Xml, NeverExpandsDeclaredOrExternalEntities) {
  pugi::xml_document document;
  pugi::xml_node root = parseOk(document,
                                "<!DOCTYPE r [<!ENTITY secret SYSTEM \"file:///etc/passwd\">"
                                "<!ENTITY word \"expanded\">]><r><a>&secret;</a><b>&word;</b></r>");
  // Neither the external nor the internal entity may have been replaced by its content.
  EXPECT_EQ(LastText(root, "a").find("root:"), std::string::npos);
  EXPECT_NE(LastText(root, "b"), "expanded");
}

}  // namespace
}  // namespace wls
