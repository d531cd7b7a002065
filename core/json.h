#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

// The one JSON reader and writer of the system. nlohmann-json parses; records are decoded
// field by field through Decoder, which applies the system's rules; Dump writes compact text
// with the system's escapes.
namespace core::json {

// Document order is kept so that records written through Value come out in field order.
using Value = nlohmann::ordered_json;

// Parses text whole; throws ParseError on text that is not valid JSON. A key given twice in
// one object keeps its later value.
struct ParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
Value Parse(std::string_view text);

// Compact text: no blanks or line breaks, objects in their own key order (nlohmann::json
// therefore comes out with sorted keys), strings escaped by Quote.
std::string Dump(const Value& value);
std::string Dump(const nlohmann::json& value);

// A JSON string literal with the system's escapes: \" \\ \b \f \n \r \t, other control
// characters and < > & as \u00XX, U+2028 and U+2029 escaped, invalid UTF-8 as \ufffd.
std::string Quote(std::string_view text);

// Decodes one record: keys match fields without regard to letter case (an exact match wins),
// unknown keys are ignored, null counts as absent. A value of the wrong JSON type is recorded as
// an error and decoding goes on, so the record is filled as far as possible.
class Decoder {
 public:
  // The member of `object` for `key`, or nullptr when absent, null, or `object` is no object.
  static const Value* Find(const Value& object, std::string_view key);
  // The same, but a null member is returned as it is (for fields that keep raw JSON).
  static const Value* FindIncludingNull(const Value& object, std::string_view key);

  // Checks that `value` is an object; records an error naming `field` otherwise.
  bool ExpectObject(const Value& value, std::string_view field);

  // Decodes a string member; records an error when the member is present but not a string.
  void String(const Value& object, std::string_view key, std::string& out);

  // Decodes a list member with `decodeOne(const Value&, T&)` for each element.
  template <class T, class DecodeOne>
  void List(const Value& object, std::string_view key, std::vector<T>& out, DecodeOne decodeOne) {
    const Value* member = Find(object, key);
    if (!member) return;
    if (!member->is_array()) {
      TypeError(*member, key, "array");
      return;
    }
    out.clear();
    for (const Value& element : *member) {
      out.emplace_back();
      decodeOne(element, out.back());
    }
  }

  void TypeError(const Value& found, std::string_view field, std::string_view expected);

  bool Ok() const { return errors_.empty(); }
  // The first error, in the style "json: cannot decode number into field _value of type string".
  std::string Error() const { return errors_.empty() ? std::string() : errors_.front(); }

 private:
  std::vector<std::string> errors_;
};

}  // namespace core::json
