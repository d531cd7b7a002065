#include "core/json.h"

#include <cctype>
#include <cstdint>

namespace core::json {

Value Parse(std::string_view text) {
  try {
    return Value::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    throw ParseError(e.what());
  }
}

namespace {

// Length of the valid UTF-8 sequence at the start of `s`, or 0 when it is not valid.
size_t validUtf8Length(std::string_view s) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  auto continuation = [&](size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return 0;
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;  // overlong
    if (lead == 0xED && byte(1) > 0x9F) return 0;  // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;
    if (lead == 0xF4 && byte(1) > 0x8F) return 0;
    return 4;
  }
  return 0;
}

void appendHexEscape(std::string& out, unsigned code) {
  static const char* digits = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(code >> shift) & 0xF];
}

template <class Json>
void dumpTo(std::string& out, const Json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        out += Quote(it.key());
        out += ':';
        dumpTo(out, it.value());
      }
      out += '}';
      break;
    }
    case nlohmann::json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        dumpTo(out, element);
      }
      out += ']';
      break;
    }
    case nlohmann::json::value_t::string:
      out += Quote(value.template get_ref<const std::string&>());
      break;
    default:
      out += value.dump();
  }
}

const char* typeName(const Value& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object: return "object";
    case nlohmann::json::value_t::array: return "array";
    case nlohmann::json::value_t::string: return "string";
    case nlohmann::json::value_t::boolean: return "bool";
    case nlohmann::json::value_t::null: return "null";
    default: return "number";
  }
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; ++i; continue;
      case '\\': out += "\\\\"; ++i; continue;
      case '\b': out += "\\b"; ++i; continue;
      case '\f': out += "\\f"; ++i; continue;
      case '\n': out += "\\n"; ++i; continue;
      case '\r': out += "\\r"; ++i; continue;
      case '\t': out += "\\t"; ++i; continue;
      case '<': case '>': case '&': appendHexEscape(out, c); ++i; continue;
      default: break;
    }
    if (c < 0x20) {
      appendHexEscape(out, c);
      ++i;
      continue;
    }
    size_t length = validUtf8Length(text.substr(i));
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    // U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
    if (length == 3 && c == 0xE2 && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      appendHexEscape(out, static_cast<unsigned char>(text[i + 2]) == 0xA8 ? 0x2028 : 0x2029);
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  out += '"';
  return out;
}

std::string Dump(const Value& value) {
  std::string out;
  dumpTo(out, value);
  return out;
}

std::string Dump(const nlohmann::json& value) {
  std::string out;
  dumpTo(out, value);
  return out;
}

const Value* Decoder::Find(const Value& object, std::string_view key) {
  const Value* member = FindIncludingNull(object, key);
  return member && !member->is_null() ? member : nullptr;
}

const Value* Decoder::FindIncludingNull(const Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const Value* folded = nullptr;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it.key() == key) {
      folded = &it.value();
      break;
    }
    if (equalsIgnoringCase(it.key(), key)) folded = &it.value();
  }
  return folded;
}

void Decoder::TypeError(const Value& found, std::string_view field, std::string_view expected) {
  errors_.push_back("json: cannot decode " + std::string(typeName(found)) + " into field " +
                    std::string(field) + " of type " + std::string(expected));
}

bool Decoder::ExpectObject(const Value& value, std::string_view field) {
  if (value.is_object()) return true;
  TypeError(value, field, "object");
  return false;
}

void Decoder::String(const Value& object, std::string_view key, std::string& out) {
  const Value* member = Find(object, key);
  if (!member) return;
  if (!member->is_string()) {
    TypeError(*member, key, "string");
    return;
  }
  out = member->get<std::string>();
}

}  // namespace core::json
