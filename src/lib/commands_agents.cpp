// The agent-configuration commands: file work on the blocking pool, one edit at a time. Work lambdas
// are named before co_await: g++ 12 destroys a capturing lambda temporary of a co_await twice.
#include "lib/args.hpp"
#include "lib/commands.hpp"
#include "mcp/agents/agents.hpp"
#include "mcp/agents/env.hpp"
#include "mcp/state.hpp"

namespace korvane_lib::commands {
namespace {

// A missing home directory is passed on as nullopt, leaving mcp::agent_env to decide whether that
// is an error.
framework::Result<mcp::Env> env_of(const AppHandle& app) {
    auto home = app.home_dir();
    return mcp::agent_env(home ? std::optional<std::filesystem::path>(*home) : std::nullopt);
}

// An empty executable path means unknown here and is passed on as nullopt, not as an empty path.
std::filesystem::path bridge_of(const AppHandle& app) {
    auto exe = app.executable_path();
    return mcp::bridge_path(exe.empty() ? std::nullopt : std::optional<std::filesystem::path>(exe));
}

// False means the invocation has already been rejected, so the caller must return without
// answering again. The state is only tested for presence; the commands below do not read it.
bool has_state(const AppHandle& app, const Invocation& inv) {
    if (app.try_state<mcp::McpState>()) return true;
    inv.reject(framework::invalid_argument(inv.command(), "state", "state not managed"));
    return false;
}

}  // namespace

awaitable<void> mcp_agents(AppHandle app, Invocation inv) {
    if (!has_state(app, inv)) co_return;
    auto env = env_of(app);
    if (!env) co_return inv.reject(env.error());
    // The lambda holds its own copy of the environment, so the work on the pool does not refer to
    // this coroutine's variables.
    auto work = [e = *env] { return mcp::agents::detect_agents(e); };
    inv.resolve(co_await app.runtime().blocking(std::move(work)));
}

// The ids, the bridge and the environment are checked in that order before any work is queued, so
// a refusal at one of these steps means that mcp::agents::add was not called.
awaitable<void> mcp_agents_add(AppHandle app, Invocation inv) {
    if (!has_state(app, inv)) co_return;
    auto ids = args::strings(inv, "ids");
    if (!ids) co_return inv.reject(ids.error());
    auto bridge = bridge_of(app);
    if (auto found = mcp::agents::check_bridge(bridge); !found) co_return inv.reject(found.error());
    auto env = env_of(app);
    if (!env) co_return inv.reject(env.error());
    auto work = [ids = *ids, e = *env, bridge] { return mcp::agents::add(ids, e, bridge); };
    auto rows = co_await app.runtime().blocking(std::move(work));
    if (!rows) co_return inv.reject(rows.error());
    inv.resolve(*rows);
}

// Unlike adding, removing needs no bridge, so it still works when the bridge program cannot be
// found.
awaitable<void> mcp_agents_remove(AppHandle app, Invocation inv) {
    if (!has_state(app, inv)) co_return;
    auto ids = args::strings(inv, "ids");
    if (!ids) co_return inv.reject(ids.error());
    auto env = env_of(app);
    if (!env) co_return inv.reject(env.error());
    auto work = [ids = *ids, e = *env] { return mcp::agents::remove(ids, e); };
    inv.resolve(co_await app.runtime().blocking(std::move(work)));
}

}  // namespace korvane_lib::commands
