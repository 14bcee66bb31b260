#pragma once
// Start arguments, background mode and showing or hiding the window "main".
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.hpp"

namespace background {

inline constexpr const char* kBackgroundArg = "--background";
inline constexpr const char* kForMcpArg = "--for-mcp";
inline constexpr const char* kMainWindow = "main";

// Managed singleton. `background`: no window is shown (hidden start, or a close that only hid the
// window); `for_mcp`: started by the bridge, only ever together with `background`.
struct Background {
    std::atomic<bool> background{false};
    std::atomic<bool> for_mcp{false};
};

struct Args {
    bool background = false;
    bool for_mcp = false;
};

// Exact, byte-for-byte flags; the program path and every other argument are ignored.
Args parse_args(const std::vector<std::string>& args);

// What the quit rule needs of the MCP settings.
struct McpSwitches {
    bool enabled = false;
    bool show_in_menu_bar = true;
};

// The background quit rule: a hidden instance with MCP off quits when it was started for MCP or its
// menu-bar icon is hidden too. Settings absent (never stored) never quit.
bool should_quit(const Background* flags, const std::optional<McpSwitches>& settings);

void set_policy(const framework::AppHandle& app, framework::ActivationPolicy policy);
void show_window(const framework::AppHandle& app, const std::optional<std::string>& route);
void settings_changed(const framework::AppHandle& app, const std::optional<McpSwitches>& settings);
// mcp_enabled: MCP state registered, settings stored and enabled.
bool window_close_requested(const framework::AppHandle& app, bool mcp_enabled);

}  // namespace background
