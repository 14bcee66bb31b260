#pragma once
// Editor of the YAML configuration file: changes only the lines of the server entry, checks that
// the result reads back as intended, and otherwise writes the whole document anew.
#include <optional>
#include <string>
#include <string_view>

#include "framework/result.hpp"
#include "mcp/agents/edit.hpp"

namespace mcp::agents::yaml {

framework::Result<Json> parse_value(std::string_view text);

Outcome upsert(std::string_view text, std::string_view key, std::string_view name, const Json& entry);
Outcome remove(std::string_view text, std::string_view key, std::string_view name);

// Exposed for tests: the line edit alone (none when the file's layout does not allow it).
bool opens(std::string_view line, std::size_t indent, std::string_view key);
std::optional<std::string> edit_lines(std::string_view text, std::string_view key, std::string_view name,
                                      const Json* entry);

}  // namespace mcp::agents::yaml
