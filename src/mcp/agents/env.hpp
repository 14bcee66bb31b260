#pragma once
// The environment the agent catalogue computes its paths from: the home directory and the few
// variables that move an agent client's configuration directory, captured once per command.
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "framework/result.hpp"

namespace mcp {

struct Env {
    std::filesystem::path home;
    // Only the variables of `agent_env_vars`; unset and empty ones are left out.
    std::map<std::string, std::filesystem::path, std::less<>> vars;

    // This Env with `vars` filled from the process environment.
    Env with_process_vars() const;
    // The same from any lookup (tests pass a table); the lookup answers nullptr for unset.
    Env with_vars(const std::function<const char*(const char*)>& lookup) const;

    // The captured value of a variable, or nullptr.
    const std::filesystem::path* var(std::string_view name) const;
};

inline constexpr std::array<const char*, 7> agent_env_vars{
    "CLINE_DIR", "CODEX_HOME", "COPILOT_HOME", "GROK_HOME", "KIMI_CODE_HOME", "PI_CODING_AGENT_DIR", "XDG_CONFIG_HOME"};

// The Env of one agent command, from the home directory the path resolver gave (none when it has
// none: the command then fails with "unknown path") and the process environment.
framework::Result<Env> agent_env(const std::optional<std::filesystem::path>& home);

}  // namespace mcp
