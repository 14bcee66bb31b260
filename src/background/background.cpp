/*
 * Lets the program live on without a visible window: start flags are parsed, the window is shown
 * or hidden along with the activation policy, and a settings change may end a hidden instance. The
 * functions meet in the shared Background flags: closing sets one, showing clears both, and the
 * quit rule reads them.
 */
#include "background/background.hpp"

#include "framework/log.hpp"

namespace background {

Args parse_args(const std::vector<std::string>& args) {
    Args out;
    for (const auto& arg : args) {
        if (arg == kBackgroundArg) out.background = true;
        if (arg == kForMcpArg) out.for_mcp = true;
    }
    return out;
}

// With MCP off in a hidden instance, for_mcp quits even if the menu-bar icon is on; without
// for_mcp only a hidden icon does.
bool should_quit(const Background* flags, const std::optional<McpSwitches>& settings) {
    if (!flags || !flags->background.load()) return false;
    if (!settings) return false;
    if (settings->enabled) return false;
    return flags->for_mcp.load() || !settings->show_in_menu_bar;
}

void set_policy(const framework::AppHandle& app, framework::ActivationPolicy policy) {
    if (auto result = app.set_activation_policy(policy); !result)
        framework::log::error("korvane::background", "could not set the activation policy: " + result.error());
}

void show_window(const framework::AppHandle& app, const std::optional<std::string>& route) {
    // Once cleared, for_mcp stays false when the window is hidden again, so from then on the
    // menu-bar setting alone decides about quitting.
    if (auto* flags = app.try_state<Background>()) {
        flags->background = false;
        flags->for_mcp = false;
    }
    set_policy(app, framework::ActivationPolicy::Regular);
    if (auto window = app.window(kMainWindow)) {
        // Three separate requests: a failure of one does not stop the next.
        (void)window->unminimize();
        (void)window->show();
        (void)window->set_focus();
    }
    if (route) (void)app.emit("app:navigate", framework::Json(*route));
}

void settings_changed(const framework::AppHandle& app, const std::optional<McpSwitches>& settings) {
    if (!should_quit(app.try_state<Background>(), settings)) return;
    framework::log::info("korvane::background", "MCP is off with no window open: quitting");
    app.request_exit(0);
}

// False leaves flags, window and policy untouched; true means the window was asked to hide and the
// instance counts as a background one.
bool window_close_requested(const framework::AppHandle& app, bool mcp_enabled) {
    if (!mcp_enabled) return false;
    if (auto* flags = app.try_state<Background>()) flags->background = true;
    if (auto window = app.window(kMainWindow)) (void)window->hide();
    set_policy(app, framework::ActivationPolicy::Accessory);
    return true;
}

}  // namespace background
