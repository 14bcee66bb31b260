/*
 * Takes one snapshot of the variables in agent_env_vars for later path lookups: agent_env checks
 * the home, with_process_vars supplies getenv, and with_vars filters.
 */
#include "mcp/agents/env.hpp"

#include <cstdlib>

namespace mcp {

Env Env::with_vars(const std::function<const char*(const char*)>& lookup) const {
    // Only home is carried over, so variables held by this Env are dropped, not merged with the
    // new ones.
    Env out{home, {}};
    for (const char* name : agent_env_vars) {
        const char* value = lookup(name);
        if (value != nullptr && *value != '\0') out.vars.emplace(name, std::filesystem::path(value));
    }
    return out;
}

Env Env::with_process_vars() const {
    return with_vars([](const char* name) { return std::getenv(name); });
}

const std::filesystem::path* Env::var(std::string_view name) const {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : &it->second;
}

framework::Result<Env> agent_env(const std::optional<std::filesystem::path>& home) {
    if (!home || home->empty()) return framework::fail("unknown path");
    return Env{*home, {}}.with_process_vars();
}

}  // namespace mcp
