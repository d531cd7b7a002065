/*
 * Helpers for placeholder filling: a literal replace-all done in a single pass, and JSON string
 * escaping without the surrounding quotes.
 */
#include "introspection/common/text.h"

#include "core/json.h"

namespace common {

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string result;
  size_t start = 0;
  for (size_t found = text.find(from); found != std::string_view::npos;
       found = text.find(from, start)) {
    result.append(text.substr(start, found - start)).append(to);
    // The search resumes after the match, so replaced text is never scanned again: "aaa" with "aa"
    // to "b" gives "ba".
    start = found + from.size();
  }
  result.append(text.substr(start));
  return result;
}

std::string JsonStringContent(std::string_view text) {
  std::string quoted = core::json::Quote(text);
  // Quote's result begins and ends with a quote, which taking size-2 characters from index 1
  // drops.
  return quoted.substr(1, quoted.size() - 2);
}

}  // namespace common
