// The MCP commands: the router's strict decoding around the MCP state's own bodies.
#include "lib/args.hpp"
#include "lib/commands.hpp"
#include "lib/mcp_view.hpp"
#include "mcp/state.hpp"
#include "mcp/text.hpp"

namespace korvane_lib {

// window_close_requested treats nullopt like a disabled switch, so a missing state and missing
// settings have the same effect there.
std::optional<background::McpSwitches> mcp_switches(const framework::AppHandle& app) {
    auto* state = app.try_state<mcp::McpState>();
    if (!state) return std::nullopt;
    auto settings = state->settings();
    if (!settings) return std::nullopt;
    return background::McpSwitches{settings->enabled, settings->show_in_menu_bar};
}

namespace commands {
namespace {

// The MCP state, or the invalid-argument answer that names it.
mcp::McpState* state_of(const AppHandle& app, const Invocation& inv) {
    // A null result means the invocation was already rejected, so callers just return.
    auto* state = app.try_state<mcp::McpState>();
    if (!state) inv.reject(framework::invalid_argument(inv.command(), "state", "state not managed"));
    return state;
}

// Answers exactly once, with either the error or the value.
void answer(const Invocation& inv, const framework::Result<framework::Json>& result) {
    if (!result) return inv.reject(result.error());
    inv.resolve(*result);
}

}  // namespace

void mcp_settings(const AppHandle& app, const Invocation& inv) {
    if (auto* state = state_of(app, inv)) inv.resolve(mcp::mcp_settings(*state));
}

// The new settings reach the state only after they have been decoded in full. A decoding error is
// reported as an invalid "settings" argument, while an error from mcp_set_settings itself is
// passed on unchanged.
void mcp_set_settings(const AppHandle& app, const Invocation& inv) {
    auto* state = state_of(app, inv);
    if (!state) return;
    auto value = args::value(inv, "settings");
    if (!value) return inv.reject(value.error());
    auto settings = mcp::files::settings_from_json(*value);
    if (!settings) return inv.reject(framework::invalid_argument(inv.command(), "settings", settings.error()));
    auto result = mcp::mcp_set_settings(*state, *settings);
    if (!result) return inv.reject(result.error());
    inv.resolve(nullptr);
}

// Arguments are checked in order, so when both are bad only the port is reported. Port 0 fits a
// u16 and passes; tools may be any JSON value, since only its presence is checked here.
awaitable<void> mcp_start(AppHandle app, Invocation inv) {
    auto* state = state_of(app, inv);
    if (!state) co_return;
    auto port = args::u16(inv, "port");
    if (!port) co_return inv.reject(port.error());
    auto tools = args::value(inv, "tools");
    if (!tools) co_return inv.reject(tools.error());
    answer(inv, co_await mcp::mcp_start(*state, *port, std::move(*tools)));
}

awaitable<void> mcp_stop(AppHandle app, Invocation inv) {
    auto* state = state_of(app, inv);
    if (!state) co_return;
    answer(inv, co_await mcp::mcp_stop(*state));
}

awaitable<void> mcp_status(AppHandle app, Invocation inv) {
    auto* state = state_of(app, inv);
    if (!state) co_return;
    // Kept in a variable because the home path is added before answering. A home path that is not
    // valid UTF-8 is left out, since JSON strings must be Unicode text; the rest of the status is
    // still sent.
    auto status = co_await mcp::mcp_status(*state);
    // The MCP screen writes paths under the user's own home as "~"; only this process knows which it is.
    if (auto home = app.home_dir(); home && mcp::text::valid_utf8(home->native())) status["home"] = home->native();
    inv.resolve(std::move(status));
}

// The id must be a whole number from 0 up, so -1 or 1.5 is rejected before the state is asked.
// mcp_respond is not awaited: its return value is the answer.
awaitable<void> mcp_respond(AppHandle app, Invocation inv) {
    auto* state = state_of(app, inv);
    if (!state) co_return;
    auto id = args::u64(inv, "id");
    if (!id) co_return inv.reject(id.error());
    auto result = args::value(inv, "result");
    if (!result) co_return inv.reject(result.error());
    inv.resolve(mcp::mcp_respond(*state, *id, std::move(*result)));
}

}  // namespace commands
}  // namespace korvane_lib
