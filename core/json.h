#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

// The one JSON reader and writer of the system. nlohmann-json parses; records are decoded
// field by field through Decoder, which applies the system's rules; Dump writes compact text
// with the system's escapes.
namespace core::json {

// Compares ASCII letters without regard to case; other bytes must be equal.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// A hash of `key` as written, for exact lookups.
std::uint64_t ExactHash(std::string_view key);

// A hash of `key` with its ASCII letters taken in lower case: keys that differ in case only
// hash alike, for lookups without regard to case.
std::uint64_t FoldedHash(std::string_view key);

namespace detail {

// Member positions by a hash of their keys, in open addressing: one flat vector of slots, a power
// of two long and at most half taken, so that an object of many members costs no allocation per
// member and runs of taken slots stay short. Positions are never taken out one by one (the table
// is filled anew instead), so a key's slot lies in the run from its hash's home slot up to the
// next free slot.
class PositionTable {
 public:
  static constexpr size_t kMaxPositions = (size_t{1} << 31) - 1;

  // Half the key's hash and a 31-bit position, so that a slot takes 8 bytes; and a mark for the
  // owner's use.
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t position : 31 = kMaxPositions;  // kMaxPositions when free
    std::uint32_t marked : 1 = 0;

    bool taken() const { return position != kMaxPositions; }
    void take(std::uint64_t hash, size_t newPosition) {
      tag = tagOf(hash);
      position = static_cast<std::uint32_t>(newPosition);
    }
  };

  bool empty() const { return slots_.empty(); }
  void clear() { slots_.clear(); }
  // All slots free, enough of them for `members` positions.
  void reset(size_t members) {
    size_t slotCount = 1;
    while (slotCount < 4 * members) slotCount *= 2;
    slots_.assign(slotCount, Slot{});
  }
  // Whether `members` positions fit without filling the table anew.
  bool fits(size_t members) const { return 2 * members <= slots_.size(); }

  // The slot holding a position under `hash` for which `matches` holds, or else the free slot
  // that ends the run, where such a position would go.
  template <class Matches>
  const Slot& slotFor(std::uint64_t hash, Matches matches) const {
    const size_t mask = slots_.size() - 1;
    const std::uint32_t tag = tagOf(hash);
    size_t slot = static_cast<size_t>(hash ^ tag) & mask;
    while (slots_[slot].taken() && !(slots_[slot].tag == tag && matches(slots_[slot].position)))
      slot = (slot + 1) & mask;
    return slots_[slot];
  }
  template <class Matches>
  Slot& slotFor(std::uint64_t hash, Matches matches) {
    return const_cast<Slot&>(std::as_const(*this).slotFor(hash, matches));
  }

 private:
  static std::uint32_t tagOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

  std::vector<Slot> slots_;
};

// How keys are matched: as written, or without regard to the case of ASCII letters.
struct ExactKeys {
  static std::uint64_t Hash(std::string_view key) { return ExactHash(key); }
  static bool Equal(std::string_view a, std::string_view b) { return a == b; }
};
struct FoldedKeys {
  static std::uint64_t Hash(std::string_view key) { return FoldedHash(key); }
  static bool Equal(std::string_view a, std::string_view b) { return EqualsIgnoringCase(a, b); }
};

}  // namespace detail

// The members of a JSON object in the order they were added, for nlohmann::basic_json's object
// type. Adding a key and finding it, exactly or without regard to case, take constant time
// whatever the keys: small objects are searched in place, larger ones through an index of member
// positions by key folded to lower case, which holds for each folded key the member a lookup
// without regard to case picks, and, for the keys that fold alike, a second one by exact key. A
// key added again keeps its first position.
// Keys are not const in the list, so that growing it moves members instead of copying them
// whole; nlohmann::basic_json hands them out read-only.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
class InsertionOrderedMap {
 public:
  using key_type = Key;
  using mapped_type = T;
  using value_type = std::pair<Key, T>;
  using Members =
      std::vector<value_type, typename std::allocator_traits<Allocator>::template rebind_alloc<value_type>>;
  using iterator = typename Members::iterator;
  using const_iterator = typename Members::const_iterator;
  using size_type = typename Members::size_type;
  using key_compare = std::equal_to<>;

  InsertionOrderedMap() = default;
  explicit InsertionOrderedMap(const Allocator& allocator) : members_(typename Members::allocator_type(allocator)) {}
  template <class It>
  InsertionOrderedMap(It first, It last, const Allocator& allocator = Allocator())
      : members_(typename Members::allocator_type(allocator)) {
    insert(first, last);
  }
  InsertionOrderedMap(std::initializer_list<value_type> init, const Allocator& allocator = Allocator())
      : InsertionOrderedMap(init.begin(), init.end(), allocator) {}

  iterator begin() noexcept { return members_.begin(); }
  iterator end() noexcept { return members_.end(); }
  const_iterator begin() const noexcept { return members_.begin(); }
  const_iterator end() const noexcept { return members_.end(); }
  const_iterator cbegin() const noexcept { return members_.cbegin(); }
  const_iterator cend() const noexcept { return members_.cend(); }
  size_type size() const noexcept { return members_.size(); }
  bool empty() const noexcept { return members_.empty(); }
  size_type max_size() const noexcept {
    return std::min<size_type>(members_.max_size(), detail::PositionTable::kMaxPositions);
  }
  void clear() noexcept {
    members_.clear();
    folded_.clear();
    shared_.clear();
  }

  iterator find(std::string_view key) { return begin() + positionOf(key); }
  const_iterator find(std::string_view key) const { return cbegin() + positionOf(key); }
  size_type count(std::string_view key) const { return positionOf(key) < size() ? 1 : 0; }

  // The member for `key`: the exact match, or else the last member whose key differs from it in
  // letter case only.
  const_iterator findIgnoringCase(std::string_view key) const {
    if (folded_.empty()) {
      size_type exact = scan<detail::ExactKeys>(key);
      return cbegin() + (exact < size() ? exact : scan<detail::FoldedKeys>(key));
    }
    const Slot& group = groupOf(key);
    if (!group.taken()) return cend();
    if (group.marked && keyAt(group.position) != key) {
      size_type exact = sharedPositionOf(key);
      if (exact < size()) return cbegin() + exact;
    }
    return cbegin() + group.position;
  }

  template <class K, class... Args>
  std::pair<iterator, bool> emplace(K&& key, Args&&... args) {
    size_type position = positionOf(key);
    if (position < size()) return {begin() + position, false};
    if (size() == max_size()) throw std::length_error("JSON object of too many members");
    members_.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                          std::forward_as_tuple(std::forward<Args>(args)...));
    indexLast();
    return {std::prev(end()), true};
  }
  template <class K>
  T& operator[](K&& key) {
    return emplace(std::forward<K>(key)).first->second;
  }
  std::pair<iterator, bool> insert(const value_type& member) { return emplace(member.first, member.second); }
  std::pair<iterator, bool> insert(value_type&& member) { return emplace(member.first, std::move(member.second)); }
  template <class It>
  void insert(It first, It last) {
    for (; first != last; ++first) insert(*first);
  }

  size_type erase(std::string_view key) {
    iterator found = find(key);
    if (found == end()) return 0;
    erase(found);
    return 1;
  }
  iterator erase(iterator position) { return erase(position, std::next(position)); }
  // The members after the erased ones move up, so the index is rebuilt.
  iterator erase(iterator first, iterator last) {
    auto from = first - begin();
    members_.erase(first, last);
    rebuildIndex();
    return begin() + from;
  }

  friend bool operator==(const InsertionOrderedMap& a, const InsertionOrderedMap& b) {
    return a.members_ == b.members_;
  }

 private:
  // Below this size a scan is as quick as the indexes and costs no memory.
  static constexpr size_type kIndexedFrom = 16;

  using Slot = detail::PositionTable::Slot;

  std::string_view keyAt(size_type position) const { return members_[position].first; }

  size_type positionOf(std::string_view key) const {
    if (folded_.empty()) return scan<detail::ExactKeys>(key);
    const Slot& group = groupOf(key);
    if (!group.taken()) return size();
    if (group.marked) return sharedPositionOf(key);
    return keyAt(group.position) == key ? group.position : size();
  }

  // The position of the last member whose key `Keys` match with `key`, found by a scan.
  template <class Keys>
  size_type scan(std::string_view key) const {
    for (size_type position = size(); position-- > 0;) {
      if (Keys::Equal(keyAt(position), key)) return position;
    }
    return size();
  }

  template <class Keys>
  auto matching(std::string_view key) const {
    return [this, key](size_type position) { return Keys::Equal(keyAt(position), key); };
  }

  // The slot of `folded_` for the folded form of `key`.
  const Slot& groupOf(std::string_view key) const {
    return folded_.slotFor(detail::FoldedKeys::Hash(key), matching<detail::FoldedKeys>(key));
  }

  size_type sharedPositionOf(std::string_view key) const {
    const Slot& slot =
        shared_.slotFor(detail::ExactKeys::Hash(key), matching<detail::ExactKeys>(key));
    return slot.taken() ? slot.position : size();
  }

  void indexLast() {
    if (size() < kIndexedFrom) return;
    if (!folded_.fits(size())) {
      rebuildIndex();
      return;
    }
    addToIndex(size() - 1);
  }

  void rebuildIndex() {
    folded_.clear();
    shared_.clear();
    if (size() < kIndexedFrom) return;
    folded_.reset(size());
    for (size_type position = 0; position < size(); ++position) addToIndex(position);
  }

  // Positions are added in increasing order, so a member whose key folds like an earlier one's
  // takes the earlier one's place in `folded_`; both go to `shared_`.
  void addToIndex(size_type position) {
    const std::string_view key = keyAt(position);
    const std::uint64_t hash = detail::FoldedKeys::Hash(key);
    Slot& group = folded_.slotFor(hash, matching<detail::FoldedKeys>(key));
    if (!group.taken()) {
      group.take(hash, position);
      return;
    }
    if (!group.marked) {
      addShared(group.position);
      group.marked = 1;
    }
    addShared(position);
    group.position = static_cast<std::uint32_t>(position);
  }

  void addShared(size_type position) {
    // As many slots as `folded_` at least, so that it fits as long as that does.
    if (shared_.empty()) shared_.reset(size());
    const std::string_view key = keyAt(position);
    const std::uint64_t hash = detail::ExactKeys::Hash(key);
    shared_.slotFor(hash, matching<detail::ExactKeys>(key)).take(hash, position);
  }

  Members members_;
  // Empty below kIndexedFrom members. For each key folded to lower case, the last member with it:
  // the member a lookup without regard to case picks unless another has the key as it is asked
  // for. Marked when more than one member has it.
  detail::PositionTable folded_;
  // The members of the marked folded keys, by exact key; empty while there are none.
  detail::PositionTable shared_;
};

// Objects keep their members in document order, so that records written through Value come
// out in field order.
using Value = nlohmann::basic_json<InsertionOrderedMap>;

// Parses text whole; throws ParseError on text that is not valid JSON, or that nests arrays and
// objects deeper than kMaxDepth levels. A key given twice in one object keeps its first position
// and its later value. A byte that is not valid UTF-8 is read as U+FFFD. A number beyond the
// range of a double is kept as its text, as a binary value (JSON text holds no binary values):
// the decoder counts it as a number, Dump writes it back as it was read, and nothing computes
// with it.
constexpr size_t kMaxDepth = 10000;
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

// Appends `root` to `out` as Dump writes it, without recursion, handing every value that is no
// object or array to writeScalar(out, value): the containers being written are kept with the
// member to write next.
template <class Json, class WriteScalar>
void DumpWith(std::string& out, const Json& root, WriteScalar writeScalar) {
  struct Open {
    const Json* container;
    typename Json::const_iterator next;
  };
  std::vector<Open> open;
  auto write = [&](const Json& value) {
    if (!value.is_object() && !value.is_array()) return writeScalar(out, value);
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

namespace detail {

// A leaf value of `source` as JSON type To; a string is moved out of a source that may change.
template <class To, class From>
To leafOf(const From& source) {
  return To(source);
}
template <class To, class From>
To leafOf(From& source) {
  if (source.is_string()) return To(std::move(source.template get_ref<typename From::string_t&>()));
  return To(source);
}

// Copy and Take: `Source` is the source type, const for a copy.
template <class To, class Source>
To convert(Source& source) {
  To result;
  struct Pending {
    Source* from;
    To* to;
  };
  std::vector<Pending> pending{{&source, &result}};
  while (!pending.empty()) {
    auto [from, to] = pending.back();
    pending.pop_back();
    if (from->is_object()) {
      *to = To::object();
      // All keys first: adding a member may move the others.
      for (auto it = from->begin(); it != from->end(); ++it) (*to)[it.key()];
      for (auto it = from->begin(); it != from->end(); ++it) pending.push_back({&it.value(), &(*to)[it.key()]});
    } else if (from->is_array()) {
      *to = To::array();
      to->template get_ref<typename To::array_t&>().resize(from->size());
      for (size_t i = 0; i < from->size(); ++i) pending.push_back({&(*from)[i], &(*to)[i]});
    } else {
      *to = leafOf<To>(*from);
    }
  }
  return result;
}

}  // namespace detail

// A copy of `source` as JSON type To (nlohmann::json sorts object keys), made without recursion
// so that documents nested as deep as the reader allows copy as well as flat ones.
template <class To, class From>
To Copy(const From& source) {
  return detail::convert<To, const From>(source);
}

// The same, but the string values are moved out of `source` (left with its shape and empty
// strings): for a document read only to be converted.
template <class To, class From>
To Take(From& source) {
  return detail::convert<To, From>(source);
}

// Decodes one record: keys match fields without regard to letter case (an exact match wins),
// unknown keys are ignored, null counts as absent. A value of the wrong JSON type is recorded as
// an error and decoding goes on, so the record is filled as far as possible.
class Decoder {
 public:
  // The member of `object` for `key`, or nullptr when absent, null, or `object` is no object.
  static const Value* Find(const Value& object, std::string_view key);
  static Value* Find(Value& object, std::string_view key);
  // The same, but a null member is returned as it is (for fields that keep raw JSON).
  static const Value* FindIncludingNull(const Value& object, std::string_view key);
  static Value* FindIncludingNull(Value& object, std::string_view key);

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
