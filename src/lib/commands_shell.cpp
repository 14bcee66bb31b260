// Commands of the shell: the quit handshake and closing the window.
#include "background/background.hpp"
#include "lib/commands.hpp"
#include "lib/mcp_view.hpp"
#include "quit/quit.hpp"

namespace korvane_lib::commands {

void quit_ready(const AppHandle& app, const Invocation& inv) {
    quit::quit_ready(app);
    inv.resolve(nullptr);
}

void window_close_requested(const AppHandle& app, const Invocation& inv) {
    auto settings = mcp_switches(app);
    inv.resolve(background::window_close_requested(app, settings && settings->enabled));
}

}  // namespace korvane_lib::commands
