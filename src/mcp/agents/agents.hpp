#pragma once
// The registrar behind the MCP screen's agent list: which clients are installed and hold Korvane's
// server entry, and adding or removing that entry in their configuration files.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/result.hpp"
#include "mcp/agents/catalog.hpp"
#include "mcp/agents/env.hpp"

namespace mcp::agents {

// The entry's name in every client's file.
inline constexpr std::string_view server_name = "korvane";

// `mcp_agents`: 22 AgentStatus rows {id, name, installed, configPath, ourServerInstalled, error}.
nlohmann::ordered_json detect_agents(const Env& env);

// The whole-command checks of an add, made before anything else: the bridge must be an existing
// regular file whose path is UTF-8. Gives the path as text.
framework::Result<std::string> check_bridge(const std::filesystem::path& bridge);

// `mcp_agents_add` / `mcp_agents_remove`: AgentResult rows {id, success, path, changed, error}, one
// per id in the order given. Blocking; run them on the blocking pool. Adds and removes of the whole
// process take turns, so two overlapping commands cannot lose one another's edit.
framework::Result<nlohmann::ordered_json> add(const std::vector<std::string>& ids, const Env& env,
                                              const std::filesystem::path& bridge);
nlohmann::ordered_json remove(const std::vector<std::string>& ids, const Env& env);

// The pieces the commands are made of.
struct Present {};
struct Absent {};
using Detection = std::variant<Present, Absent, std::string>;
Detection has_server(const table::Agent& agent, const std::filesystem::path& config);

struct AgentResult {
    std::string id;
    bool success = false;
    std::string path;
    bool changed = false;
    std::optional<std::string> error;
};
nlohmann::ordered_json to_json(const AgentResult& row);

const table::Agent* find(std::string_view id);
AgentResult upsert_server(const table::Agent& agent, const Env& env, const std::string& bridge);
AgentResult remove_server(const table::Agent& agent, const Env& env);
AgentResult unknown(std::string_view id);

std::vector<std::string> opencode_servers(const nlohmann::ordered_json& document);
bool is_opencode_server(const nlohmann::ordered_json& value);

}  // namespace mcp::agents
