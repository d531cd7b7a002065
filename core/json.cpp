#include "core/json.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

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

// A stretch of the text that nlohmann-json is given otherwise: a byte that is not valid UTF-8, as
// U+FFFD, or a number beyond a double, as 0.
struct Replacement {
  size_t from;
  size_t to;
  std::optional<size_t> numberOrdinal;  // the number's place among the document's numbers

  std::string_view with() const { return numberOrdinal ? "0" : kReplacementCharacter; }
};

// The replacements in a text, in order. Only a well-formed number outside strings is replaced, so
// text that is not JSON stays so.
class Replacements {
 public:
  explicit Replacements(std::string_view text) : text_(text) {}

  std::optional<Replacement> Next() {
    while (i_ < text_.size()) {
      const size_t from = i_;
      char c = text_[i_];
      if (static_cast<unsigned char>(c) >= 0x80) {
        size_t length = validUtf8Length(text_.substr(i_));
        i_ += length == 0 ? 1 : length;
        if (length == 0) return Replacement{from, i_, std::nullopt};
      } else if (inString_) {
        inString_ = c != '"';
        // An escape takes the next byte along unless that byte needs replacing itself.
        const bool escapesAscii = c == '\\' && i_ + 1 < text_.size() &&
                                  static_cast<unsigned char>(text_[i_ + 1]) < 0x80;
        i_ += escapesAscii ? 2 : 1;
      } else if (c == '-' || isDigit(c)) {
        while (i_ < text_.size() && isNumberCharacter(text_[i_])) ++i_;
        std::string_view token = text_.substr(from, i_ - from);
        if (isJsonNumber(token)) {
          const size_t ordinal = numbers_++;
          if (isBeyondDouble(token)) return Replacement{from, i_, ordinal};
        }
      } else {
        inString_ = c == '"';
        ++i_;
      }
    }
    return std::nullopt;
  }

 private:
  std::string_view text_;
  size_t i_ = 0;
  bool inString_ = false;
  size_t numbers_ = 0;
};

// How nlohmann-json quotes the last text it read in an error: control characters as <U+00XX>,
// other bytes as they are. Shown here with bytes that are not valid UTF-8 as U+FFFD, as they are
// read.
size_t quotedLength(char c) { return static_cast<unsigned char>(c) <= 0x1F ? 8 : 1; }

std::string quoteAsRead(std::string_view text) {
  std::string quoted;
  size_t i = 0;
  while (i < text.size()) {
    if (quotedLength(text[i]) > 1) {
      std::array<char, 9> escape{};
      std::snprintf(escape.data(), escape.size(), "<U+%.4X>",
                    static_cast<unsigned char>(text[i++]));
      quoted += escape.data();
      continue;
    }
    size_t length = validUtf8Length(text.substr(i));
    quoted += length == 0 ? kReplacementCharacter : text.substr(i, length);
    i += length == 0 ? 1 : length;
  }
  return quoted;
}

std::string lastReadPart(std::string_view quoted) {
  return "; last read: '" + std::string(quoted) + "'";
}

// The text as nlohmann-json is given it, with the numbers beyond a double set aside for the tree
// builder to put back; and nlohmann-json's errors about it told of the text as written.
class Preparation {
 public:
  explicit Preparation(std::string_view text) : original_(text) {
    Replacements replacements(text);
    while (std::optional<Replacement> replacement = replacements.Next()) {
      const std::string_view replaced =
          text.substr(replacement->from, replacement->to - replacement->from);
      if (replacement->numberOrdinal)
        bigNumbers_.push_back({*replacement->numberOrdinal, std::string(replaced)});
      rewritten_.append(text.substr(copiedUpTo_, replacement->from - copiedUpTo_));
      rewritten_.append(replacement->with());
      copiedUpTo_ = replacement->to;
    }
    if (!rewritten_.empty()) rewritten_.append(text.substr(copiedUpTo_));
  }

  std::string_view Text() const { return rewritten_.empty() ? original_ : std::string_view(rewritten_); }
  const std::vector<BigNumber>& BigNumbers() const { return bigNumbers_; }

  // nlohmann-json's `message` about an error `offset` bytes into the text it was given, where it
  // last read what it quotes as `lastRead`, with the column and the quoted text of the text as
  // written.
  std::string AsWritten(std::string message, size_t offset, std::string_view lastRead) const {
    if (rewritten_.empty()) return message;
    restateLastRead(message, offset, lastRead);
    restateColumn(message, offset);
    return message;
  }

 private:
  // nlohmann-json quotes the bytes it read since the start of the last string or number, up to
  // `offset`.
  void restateLastRead(std::string& message, size_t offset, std::string_view lastRead) const {
    const std::string part = lastReadPart(lastRead);
    const size_t at = message.find(part);
    if (at == std::string::npos) return;
    const size_t end = std::min(offset, rewritten_.size());
    size_t start = end;
    size_t quoted = 0;
    while (start > 0 && quoted < lastRead.size()) quoted += quotedLength(rewritten_[--start]);
    if (quoted != lastRead.size()) return;
    const size_t from = originalOffset(start);
    message.replace(at, part.size(),
                    lastReadPart(quoteAsRead(original_.substr(from, originalOffset(end) - from))));
  }

  // nlohmann-json counts the column in bytes from the start of the line up to `offset`.
  void restateColumn(std::string& message, size_t offset) const {
    constexpr std::string_view kColumn = ", column ";
    const size_t at = std::string_view(message).substr(0, message.find(": ")).find(kColumn);
    if (at == std::string::npos) return;
    const size_t digits = at + kColumn.size();
    size_t column = 0;
    auto [digitsEnd, error] =
        std::from_chars(message.data() + digits, message.data() + message.size(), column);
    if (error != std::errc() || column > offset) return;
    const size_t asWritten = originalOffset(offset) - originalOffset(offset - column);
    message.replace(digits, static_cast<size_t>(digitsEnd - (message.data() + digits)),
                    std::to_string(asWritten));
  }

  // The offset in the text as written of `offset` in the text nlohmann-json was given; within a
  // replacement, the end of the stretch it replaced. Found again from the text as written, as
  // errors are rare and a list of the replacements would cost memory in every reading.
  size_t originalOffset(size_t offset) const {
    size_t originalEnd = 0;   // of the replacements before `offset`
    size_t rewrittenEnd = 0;  // the same in the text given
    Replacements replacements(original_);
    while (std::optional<Replacement> replacement = replacements.Next()) {
      const size_t rewrittenFrom = rewrittenEnd + (replacement->from - originalEnd);
      if (offset <= rewrittenFrom) break;
      originalEnd = replacement->to;
      rewrittenEnd = rewrittenFrom + replacement->with().size();
      if (offset < rewrittenEnd) return originalEnd;
    }
    return originalEnd + (offset - rewrittenEnd);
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
  TreeBuilder(Value& root, const Preparation& prepared) : root_(root), prepared_(prepared) {}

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
  bool parse_error(std::size_t offset, const std::string& lastRead,
                   const nlohmann::detail::exception& error) {
    error_ = prepared_.AsWritten(error.what(), offset, lastRead);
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
    const std::vector<BigNumber>& bigNumbers = prepared_.BigNumbers();
    size_t ordinal = numbers_++;
    if (nextBig_ == bigNumbers.size() || bigNumbers[nextBig_].ordinal != ordinal) return add(value);
    const std::string& text = bigNumbers[nextBig_++].text;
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
  const Preparation& prepared_;
  std::vector<Value*> open_;  // the containers being filled, innermost last
  Value* slot_ = nullptr;     // the member the next value of an object goes to
  size_t nextBig_ = 0;
  size_t numbers_ = 0;
  std::string error_;
};

}  // namespace

Value Parse(std::string_view text) {
  Preparation prepared(text);
  Value root;
  TreeBuilder builder(root, prepared);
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

// FNV-1a over the bytes of `key`, each taken through `byteOf`.
template <class ByteOf>
std::uint64_t fnv1a(std::string_view key, ByteOf byteOf) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : key) {
    hash ^= static_cast<unsigned char>(byteOf(c));
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::uint64_t ExactHash(std::string_view key) {
  return fnv1a(key, [](char c) { return c; });
}

std::uint64_t FoldedHash(std::string_view key) { return fnv1a(key, lower); }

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
  DumpWith(out, value, dumpScalar<Value>);
  return out;
}

std::string Dump(const nlohmann::json& value) {
  std::string out;
  DumpWith(out, value, dumpScalar<nlohmann::json>);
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
