#pragma once

#include <string>
#include <string_view>

// Text handling shared by the generators that fill placeholders in stylesheet output.
namespace common {

// `text` with every occurrence of `from` replaced by `to`, scanning left to right; a replacement
// is never scanned again. An empty `from` changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// The inside of the JSON string literal for `text` (core::json::Quote without its quotes): what
// a value must look like to be put into JSON text between quotes, such as a placeholder's place.
std::string JsonStringContent(std::string_view text);

}  // namespace common
