// Commands whose modules are not part of this build yet answer as unknown commands.
#include "lib/commands.hpp"
#include "lib/mcp_view.hpp"

namespace korvane_lib {

// commands_mcp.cpp defines this same function, so a program can link only one of the two files.
// With nullopt, window_close_requested acts as if MCP were disabled.
std::optional<background::McpSwitches> mcp_switches(const framework::AppHandle&) { return std::nullopt; }

namespace commands {
namespace {
// Answers with the same kind of error for all the commands below, using the name the caller sent.
void not_found(const Invocation& inv) { inv.reject(framework::command_not_found(inv.command())); }
}  // namespace

// quit_ready and window_close_requested are not defined here; the router's table refers to them
// too, so commands_shell.cpp must be linked beside this file.
void tray_set_activity(const AppHandle&, const Invocation& inv) { not_found(inv); }
void mcp_settings(const AppHandle&, const Invocation& inv) { not_found(inv); }
void mcp_set_settings(const AppHandle&, const Invocation& inv) { not_found(inv); }
// The co_return is what makes this function a coroutine; without it there would be no awaitable to
// return to the router.
awaitable<void> save_download(AppHandle, Invocation inv) { not_found(inv); co_return; }
awaitable<void> html_to_pdf(AppHandle, Invocation inv) { not_found(inv); co_return; }
awaitable<void> mcp_agents_remove(AppHandle, Invocation inv) { not_found(inv); co_return; }
awaitable<void> mcp_agents_add(AppHandle, Invocation inv) { not_found(inv); co_return; }
awaitable<void> mcp_agents(AppHandle, Invocation inv) { not_found(inv); co_return; }
awaitable<void> mcp_respond(AppHandle, Invocation inv) { not_found(inv); co_return; }
awaitable<void> mcp_status(AppHandle, Invocation inv) { not_found(inv); co_return; }
awaitable<void> mcp_stop(AppHandle, Invocation inv) { not_found(inv); co_return; }
awaitable<void> mcp_start(AppHandle, Invocation inv) { not_found(inv); co_return; }
awaitable<void> secret_delete(AppHandle, Invocation inv) { not_found(inv); co_return; }
awaitable<void> secret_get(AppHandle, Invocation inv) { not_found(inv); co_return; }
awaitable<void> vault_write(AppHandle, Invocation inv) { not_found(inv); co_return; }
awaitable<void> vault_read(AppHandle, Invocation inv) { not_found(inv); co_return; }

}  // namespace commands
}  // namespace korvane_lib
