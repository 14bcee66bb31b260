#pragma once
// Claude Code is configured through its own command-line program where one is installed, so that
// the client keeps its own bookkeeping; the registrar edits the file itself when this declines.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "mcp/agents/edit.hpp"
#include "mcp/agents/env.hpp"
#include "mcp/agents/process.hpp"

namespace mcp::agents::claude {

struct Finished {
    bool changed = false;
    std::optional<std::string> error;
};
struct Declined {};
using Outcome = std::variant<Finished, Declined>;

Outcome upsert(const Env& env, const std::filesystem::path& config, const std::string& bridge);
Outcome remove(const Env& env, const std::filesystem::path& config);

std::optional<std::filesystem::path> find(const Env& env);

// The program run in the home directory with its own directory first on PATH, 20 s at most;
// none on success, else the error text.
std::optional<std::string> claude(const std::filesystem::path& program, const std::filesystem::path& home,
                                  const std::vector<std::string>& args);

enum class Plan { up_to_date, needs_work, replace, add };
Plan plan_add(const std::optional<Json>& current, const std::string& bridge, bool second_look);

}  // namespace mcp::agents::claude
