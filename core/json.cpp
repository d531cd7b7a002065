#include "core/json.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace core::json {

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

// ---- reading ----

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::uint8_t kBigNumberSubtype = 0;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNumberCharacter(char c) { return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// Whether `token` is a whole JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view token) {
  size_t i = 0;
  auto at = [&](auto test) { return i < token.size() && test(token[i]); };
  auto digits = [&] {
    size_t start = i;
    while (at(isDigit)) ++i;
    return i > start;
  };
  if (at([](char c) { return c == '-'; })) ++i;
  if (at([](char c) { return c == '0'; }))
    ++i;
  else if (!digits())
    return false;
  if (at([](char c) { return c == '.'; })) {
    ++i;
    if (!digits()) return false;
  }
  if (at([](char c) { return c == 'e' || c == 'E'; })) {
    ++i;
    if (at([](char c) { return c == '+' || c == '-'; })) ++i;
    if (!digits()) return false;
  }
  return i == token.size();
}

bool isBeyondDouble(std::string_view number) {
  return std::isinf(std::strtod(std::string(number).c_str(), nullptr));
}

// A number that nlohmann-json refuses as beyond a double, and its place among the document's
// numbers.
struct BigNumber {
  size_t ordinal;
  std::string text;
};

// The text as nlohmann-json is given it: bytes that are not valid UTF-8 replaced by U+FFFD, and
// numbers beyond a double by 0, their text set aside for the tree builder to put back. Only a
// well-formed number outside strings is replaced, so text that is not JSON stays so.
class Preparation {
 public:
  explicit Preparation(std::string_view text) : original_(text) {
    bool inString = false;
    size_t numbers = 0;
    size_t i = 0;
    while (i < text.size()) {
      char c = text[i];
      if (static_cast<unsigned char>(c) >= 0x80) {
        size_t length = validUtf8Length(text.substr(i));
        if (length == 0) replace(i, i + 1, kReplacementCharacter);
        i += length == 0 ? 1 : length;
      } else if (inString) {
        inString = c != '"';
        i += c == '\\' ? 2 : 1;
      } else if (c == '-' || isDigit(c)) {
        size_t end = i;
        while (end < text.size() && isNumberCharacter(text[end])) ++end;
        std::string_view token = text.substr(i, end - i);
        if (isJsonNumber(token)) {
          if (isBeyondDouble(token)) {
            bigNumbers_.push_back({numbers, std::string(token)});
            replace(i, end, "0");
          }
          ++numbers;
        }
        i = end;
      } else {
        inString = c == '"';
        ++i;
      }
    }
    if (!rewritten_.empty()) rewritten_.append(text.substr(copiedUpTo_));
  }

  std::string_view Text() const { return rewritten_.empty() ? original_ : std::string_view(rewritten_); }
  std::vector<BigNumber>& BigNumbers() { return bigNumbers_; }

 private:
  void replace(size_t from, size_t to, std::string_view with) {
    rewritten_.append(original_.substr(copiedUpTo_, from - copiedUpTo_));
    rewritten_.append(with);
    copiedUpTo_ = to;
  }

  std::string_view original_;
  std::string rewritten_;
  size_t copiedUpTo_ = 0;
  std::vector<BigNumber> bigNumbers_;
};

// Builds the tree from nlohmann-json's parse events (its SAX interface), without recursion,
// refusing nesting deeper than kMaxDepth. A key given twice keeps its first position and its
// later value.
class TreeBuilder {
 public:
  TreeBuilder(Value& root, std::vector<BigNumber> bigNumbers) : root_(root), bigNumbers_(std::move(bigNumbers)) {}

  bool null() { return add(nullptr); }
  bool boolean(bool value) { return add(value); }
  bool number_integer(Value::number_integer_t value) { return number(value); }
  bool number_unsigned(Value::number_unsigned_t value) { return number(value); }
  bool number_float(Value::number_float_t value, const std::string&) { return number(value); }
  bool string(std::string& value) { return add(std::move(value)); }
  bool binary(Value::binary_t& value) { return add(std::move(value)); }
  bool start_object(std::size_t) { return open(Value::object()); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Value::array()); }
  bool end_array() { return close(); }
  bool key(std::string& key) {
    slot_ = &open_.back()->get_ref<Value::object_t&>()[std::move(key)];
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    error_ = error.what();
    return false;
  }

  const std::string& Error() const { return error_; }

 private:
  Value* place(Value&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Value& container = *open_.back();
    if (!container.is_array()) {
      *slot_ = std::move(value);
      return slot_;
    }
    auto& elements = container.get_ref<Value::array_t&>();
    elements.push_back(std::move(value));
    return &elements.back();
  }
  bool add(Value&& value) {
    place(std::move(value));
    return true;
  }
  template <class Number>
  bool number(Number value) {
    size_t ordinal = numbers_++;
    if (nextBig_ == bigNumbers_.size() || bigNumbers_[nextBig_].ordinal != ordinal) return add(value);
    const std::string& text = bigNumbers_[nextBig_++].text;
    return add(Value::binary(std::vector<std::uint8_t>(text.begin(), text.end()), kBigNumberSubtype));
  }
  bool open(Value&& container) {
    if (open_.size() >= kMaxDepth) {
      error_ = "JSON nested deeper than " + std::to_string(kMaxDepth) + " levels";
      return false;
    }
    open_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  Value& root_;
  std::vector<Value*> open_;  // the containers being filled, innermost last
  Value* slot_ = nullptr;     // the member the next value of an object goes to
  std::vector<BigNumber> bigNumbers_;
  size_t nextBig_ = 0;
  size_t numbers_ = 0;
  std::string error_;
};

}  // namespace

Value Parse(std::string_view text) {
  Preparation prepared(text);
  Value root;
  TreeBuilder builder(root, std::move(prepared.BigNumbers()));
  if (!Value::sax_parse(prepared.Text(), &builder)) throw ParseError(builder.Error());
  return root;
}

namespace {

// ---- writing ----

void appendHexEscape(std::string& out, unsigned code) {
  static const char* digits = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(code >> shift) & 0xF];
}

template <class Json>
void dumpScalar(std::string& out, const Json& value) {
  if (value.is_string()) {
    out += Quote(value.template get_ref<const std::string&>());
  } else if (value.is_binary()) {
    const auto& text = value.get_binary();
    out.append(text.begin(), text.end());
  } else {
    out += value.dump();
  }
}

// Writes without recursion: the containers being written are kept with the member to write next.
template <class Json>
void dumpTo(std::string& out, const Json& root) {
  struct Open {
    const Json* container;
    typename Json::const_iterator next;
  };
  std::vector<Open> open;
  auto write = [&](const Json& value) {
    if (!value.is_object() && !value.is_array()) return dumpScalar(out, value);
    out += value.is_object() ? '{' : '[';
    open.push_back({&value, value.cbegin()});
  };
  write(root);
  while (!open.empty()) {
    auto& [container, next] = open.back();
    if (next == container->cend()) {
      out += container->is_object() ? '}' : ']';
      open.pop_back();
      continue;
    }
    if (next != container->cbegin()) out += ',';
    auto member = next++;
    if (container->is_object()) {
      out += Quote(member.key());
      out += ':';
    }
    write(member.value());
  }
}

const char* typeName(const Value& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object: return "object";
    case nlohmann::json::value_t::array: return "array";
    case nlohmann::json::value_t::string: return "string";
    case nlohmann::json::value_t::boolean: return "bool";
    case nlohmann::json::value_t::null: return "null";
    default: return "number";  // including a number beyond a double, kept as binary
  }
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::uint64_t FoldedHash(std::string_view key) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (char c : key) {
    hash ^= static_cast<unsigned char>(lower(c));
    hash *= 1099511628211ull;
  }
  return hash;
}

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

Value* Decoder::Find(Value& object, std::string_view key) {
  return const_cast<Value*>(Find(std::as_const(object), key));
}

const Value* Decoder::FindIncludingNull(const Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto& members = object.get_ref<const Value::object_t&>();
  auto found = members.findIgnoringCase(key);
  return found == members.end() ? nullptr : &found->second;
}

Value* Decoder::FindIncludingNull(Value& object, std::string_view key) {
  return const_cast<Value*>(FindIncludingNull(std::as_const(object), key));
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
