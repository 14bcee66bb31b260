#pragma once
// The fixed table of the 22 agent clients whose configuration files Korvane edits: where each one
// keeps its MCP servers, how to tell it is installed, and the entry that starts korvane-mcp.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "mcp/agents/edit.hpp"
#include "mcp/agents/env.hpp"

namespace mcp::agents::table {

enum class Format { json, toml, yaml };

struct Agent {
    std::string_view id;
    std::string_view name;
    std::vector<std::string> key_path;
    std::filesystem::path (*config)(const Env&);
    bool (*probe)(const Env&);
    Json (*entry)(const std::string& bridge);
    Format format;
    bool strict_json = false;  // the client reads only strict JSON
    bool is_private = false;   // file 0600, directory 0700
};

extern const std::array<Agent, 22> AGENTS;

// Whether the path's metadata can be read, links followed; any failure counts as not existing.
bool path_exists(const std::filesystem::path& path);

std::filesystem::path first_existing(const std::filesystem::path& dir, const std::vector<std::string_view>& candidates,
                                     std::string_view fallback);
bool parent_exists(const std::filesystem::path& path);

// Where other programs keep their per-user files ("Application Support" elsewhere):
// XDG_CONFIG_HOME, else home › ".config".
std::filesystem::path app_support(const Env& env);
std::filesystem::path zed_dir(const Env& env);
std::filesystem::path kilo_dir(const Env& env);
std::filesystem::path goose_config(const Env& env);
std::filesystem::path cline_cli_config(const Env& env);
std::filesystem::path cline_extension_config(const Env& env);

Json standard(const std::string& bridge);
Json cline(const std::string& bridge);
Json fx(const std::string& bridge);
Json opencode(const std::string& bridge);
Json goose(const std::string& bridge);
Json copilot(const std::string& bridge);
Json kimi(const std::string& bridge);
Json zed(const std::string& bridge);

}  // namespace mcp::agents::table
