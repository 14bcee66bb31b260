/*
 * Maps a command name to its body and starts it. route searches a fixed table and either calls a
 * plain function at once or spawns a coroutine on the runtime. The bodies answer the invocation
 * themselves, so route reports only whether the name was known.
 */
#include "lib/router.hpp"

#include <string_view>

#include "background/background.hpp"
#include "lib/args.hpp"
#include "lib/commands.hpp"
#include "quit/quit.hpp"

namespace korvane_lib {
namespace {

using framework::AppHandle;
using framework::Invocation;

// Main runs the body inside route, on the thread that called it, so such a body should be short;
// Runtime hands it to the app's runtime.
enum class Runs { Main, Runtime };

// Exactly one of the two pointers is set and it must match runs, since route calls it without a
// null check.
struct Command {
    std::string_view name;
    Runs runs;
    void (*main)(const AppHandle&, const Invocation&);
    framework::awaitable<void> (*task)(AppHandle, Invocation);
};

// The application's commands: name, where it runs, and its body.
const Command kCommands[] = {
    {"save_download", Runs::Runtime, nullptr, commands::save_download},
    {"html_to_pdf", Runs::Runtime, nullptr, commands::html_to_pdf},
    {"quit_ready", Runs::Main, commands::quit_ready, nullptr},
    {"window_close_requested", Runs::Main, commands::window_close_requested, nullptr},
    {"tray_set_activity", Runs::Main, commands::tray_set_activity, nullptr},
    {"mcp_settings", Runs::Main, commands::mcp_settings, nullptr},
    {"mcp_set_settings", Runs::Main, commands::mcp_set_settings, nullptr},
    {"mcp_agents_remove", Runs::Runtime, nullptr, commands::mcp_agents_remove},
    {"mcp_agents_add", Runs::Runtime, nullptr, commands::mcp_agents_add},
    {"mcp_agents", Runs::Runtime, nullptr, commands::mcp_agents},
    {"mcp_respond", Runs::Runtime, nullptr, commands::mcp_respond},
    {"mcp_status", Runs::Runtime, nullptr, commands::mcp_status},
    {"mcp_stop", Runs::Runtime, nullptr, commands::mcp_stop},
    {"mcp_start", Runs::Runtime, nullptr, commands::mcp_start},
    {"secret_delete", Runs::Runtime, nullptr, commands::secret_delete},
    {"secret_get", Runs::Runtime, nullptr, commands::secret_get},
    {"vault_write", Runs::Runtime, nullptr, commands::vault_write},
    {"vault_read", Runs::Runtime, nullptr, commands::vault_read},
};

}  // namespace

bool route(const AppHandle& app, Invocation inv) {
    for (const auto& command : kCommands) {
        if (command.name != inv.command()) continue;
        if (command.runs == Runs::Main) {
            command.main(app, inv);
        } else {
            // The task takes app and inv by value because it may still be running after route has
            // returned.
            app.runtime().spawn(command.task(app, inv));
        }
        return true;
    }
    // The invocation has not been answered at this point; that is left to the caller.
    return false;
}

}  // namespace korvane_lib
