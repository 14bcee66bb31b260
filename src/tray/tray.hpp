#pragma once
// The menu-bar icon and its menu: the MCP state and switches, the newest agent actions, opening the
// window, launch at login, hiding the icon and quitting.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "framework/tray.hpp"

namespace tray {

inline constexpr std::size_t kMaxActivities = 5;
inline constexpr std::size_t kLabelLimit = 72;
inline constexpr const char* kTarget = "korvane_lib::tray";

// One recent agent action as the web UI sends it.
struct TrayActivity {
    std::string title;
    std::optional<std::string> company;
    std::int64_t at = 0;  // milliseconds since the Unix epoch
    bool ok = true;
    std::string result;
};

// What the menu reads of the MCP state and settings.
struct Settings {
    bool enabled = false;
    bool allow_actions = false;
    std::uint16_t port = 41234;
    bool show_in_menu_bar = true;
};

struct RunState {
    std::optional<std::uint16_t> port;  // the port actually listening
    bool failed = false;                // the last start failed
};

struct McpView {
    std::optional<Settings> settings;   // none: never stored
    RunState run_state;
};

// The MCP state as the menu reaches it; wired to the MCP module at start-up.
struct Mcp {
    // None while the MCP state is not registered.
    std::function<std::optional<McpView>()> view;
    // Stores, announces and refreshes the menu itself; an error text when it could not.
    std::function<framework::Result<void>(const Settings&)> apply_settings;
};

// Managed singleton, registered by create.
struct Tray {
    Mcp mcp;
    std::mutex icon_mutex;
    std::optional<framework::TrayIcon> icon;
    std::mutex activities_mutex;
    std::vector<TrayActivity> activities;
};

// One entry of the menu as the rules describe it, before the platform makes items of it.
struct Entry {
    enum class Kind { Item, Check, Separator, Submenu } kind = Kind::Item;
    std::string id;
    std::string text;
    bool on = true;  // Item: enabled; Check: check mark
    std::vector<Entry> entries;
    bool operator==(const Entry&) const = default;
};

// What a menu is built from.
struct MenuState {
    std::optional<McpView> mcp;
    std::vector<TrayActivity> activities;
    bool launch_at_login = false;
    std::int64_t now = 0;
};

framework::Bytes icon_png();

// Rows from the `entries` argument; any unfit row refuses the whole list (the text says why).
framework::Result<std::vector<TrayActivity>> parse_activities(const framework::Json& entries);

std::string activity_label(const TrayActivity& row, std::int64_t now);
// The lines of an action's result after its first, indented and cut to the label length.
std::vector<std::string> detail_lines(const TrayActivity& row);
std::vector<Entry> menu_entries(const std::vector<TrayActivity>& rows, std::int64_t now);
std::vector<Entry> build_menu(const MenuState& state);
std::string status_text(const std::optional<McpView>& mcp);
std::vector<framework::MenuItem> build_entries(const std::vector<Entry>& entries);

// What choosing an item does to the world, so the rules run without a desktop.
struct Effects {
    std::function<std::optional<McpView>()> mcp;
    std::function<framework::Result<void>(const Settings&)> apply_settings;
    std::function<void(std::optional<std::string> route)> show_window;
    std::function<void(int code)> request_exit;
    std::function<framework::Result<bool>()> launch_at_login;
    std::function<framework::Result<void>(bool on)> set_launch_at_login;
    std::function<void()> refresh;
};

// The settings a switch item leads to; none for items that change no setting.
std::optional<Settings> settings_change(const std::optional<Settings>& current, const std::string& id);
void on_menu_event(const Effects& fx, const std::string& id);

framework::Result<void> create(const framework::AppHandle& app, Mcp mcp);
void refresh(const framework::AppHandle& app);
void on_menu_event(const framework::AppHandle& app, const std::string& id);
// tray_set_activity after decoding: keeps the first rows and refreshes.
void set_activity(const framework::AppHandle& app, std::vector<TrayActivity> rows);

}  // namespace tray
