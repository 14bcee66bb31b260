#pragma once
// Editor of the TOML configuration files: adds, replaces and removes one server entry by cutting
// and inserting whole statements, so comments, blank lines, quoting and key order elsewhere stay.
#include <string>
#include <string_view>
#include <vector>

#include "framework/result.hpp"
#include "mcp/agents/edit.hpp"

namespace mcp::agents::toml {

framework::Result<Json> parse_value(std::string_view text);

Outcome upsert(std::string_view text, const std::vector<std::string>& key_path, std::string_view name,
               const Json& entry);
Outcome remove(std::string_view text, const std::vector<std::string>& key_path, std::string_view name);

}  // namespace mcp::agents::toml
