#pragma once
#include <optional>

#include "background/background.hpp"
#include "framework/app.hpp"

namespace korvane_lib {

// The MCP switches the shell's rules read: none when the MCP state is not registered or no
// settings were ever stored.
std::optional<background::McpSwitches> mcp_switches(const framework::AppHandle& app);

}  // namespace korvane_lib
