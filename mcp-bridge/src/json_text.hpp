#pragma once
// Reading and printing JSON as the bridge does: objects are std::map, so keys print in ascending
// byte order; output is compact.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace bridge {

using Json = nlohmann::json;

// Printing recurses once per level, so values nested deeper than this are refused when read
// rather than overflowing the stack when printed. No real message comes near it.
inline constexpr int max_nesting = 512;

// Nothing when the text is not one JSON value (a NUL byte anywhere included) or nests deeper
// than max_nesting.
std::optional<Json> parse_json(std::string_view text);
// Compact JSON; invalid UTF-8 in strings is replaced rather than thrown on.
std::string compact(const Json& value);

}  // namespace bridge
