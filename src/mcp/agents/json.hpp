#pragma once
// Editor of the JSON (with comments and trailing commas) configuration files: adds, replaces and
// removes one server entry and leaves every other byte of the file as it was.
#include <string>
#include <string_view>
#include <vector>

#include "framework/result.hpp"
#include "mcp/agents/edit.hpp"

namespace mcp::agents::json {

// The whole document as a JSON value: {} for a text without a value; the corrupt text when it does
// not parse; the unexpected() text when the root is not an object.
framework::Result<Json> parse_value(std::string_view text);

Outcome upsert(std::string_view text, const std::vector<std::string>& key_path, std::string_view name,
               const Json& entry, bool strict);
Outcome remove(std::string_view text, const std::vector<std::string>& key_path, std::string_view name, bool strict);

// For a strict client: the edited text when it is still strict JSON, else the value re-printed as
// pretty JSON (comments dropped) with a final line feed.
framework::Result<std::string> finish(std::string text, bool strict);

// Pretty JSON: `unit` per level below `base`, one member or element per line.
std::string pretty(const Json& value, std::string_view unit, const std::string& base, std::string_view newline);
// A JSON string literal: only the quote, the backslash and control characters are escaped.
std::string quote(std::string_view text);

}  // namespace mcp::agents::json
