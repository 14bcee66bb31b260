// The icon's life: created once at start-up, its menu rebuilt from nothing on every change.
#include "tray/tray.hpp"

#include <chrono>

#include "background/background.hpp"
#include "framework/log.hpp"

namespace tray {
namespace {

// A system clock set before 1970 gives a negative count, which is returned as 0.
std::int64_t now_ms() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

// Calling an empty std::function throws, so an unwired view is reported as no MCP state instead.
std::optional<McpView> mcp_view(const Tray& tray) {
    return tray.mcp.view ? tray.mcp.view() : std::nullopt;
}

// Binds the menu rules to the running app. The handle is captured by value but tray by reference,
// so the Effects must not outlive the Tray; on_menu_event uses them only within its own call.
Effects app_effects(const framework::AppHandle& app, Tray& tray) {
    Effects fx;
    fx.mcp = [&tray] { return mcp_view(tray); };
    fx.apply_settings = [&tray](const Settings& s) -> framework::Result<void> {
        if (!tray.mcp.apply_settings) return framework::fail("the MCP state is not available");
        return tray.mcp.apply_settings(s);
    };
    fx.show_window = [app](std::optional<std::string> route) { background::show_window(app, route); };
    fx.request_exit = [app](int code) { app.request_exit(code); };
    fx.launch_at_login = [app] { return app.autostart().is_enabled(); };
    fx.set_launch_at_login = [app](bool on) { return on ? app.autostart().enable() : app.autostart().disable(); };
    fx.refresh = [app] { refresh(app); };
    return fx;
}

}  // namespace

// Without an MCP view no item acts, "quit" included. Window, exit and login items return early;
// what remains is offered to settings_change, which ignores ids it does not know.
void on_menu_event(const Effects& fx, const std::string& id) {
    auto mcp = fx.mcp();
    if (!mcp) return;
    if (id == "open") return fx.show_window(std::nullopt);
    if (id == "new-invoice") return fx.show_window("/yeni");
    // "activity-" has nine characters, so size 10 means exactly one digit after it: "activity-3"
    // matches, while "activity-none" and "activity-3-line-0" do not.
    if (id == "activity-all" || (id.size() == 10 && id.starts_with("activity-") && id[9] >= '0' && id[9] <= '4'))
        return fx.show_window("/mcp");
    if (id == "quit") return fx.request_exit(0);
    if (id == "launch-at-login") {
        auto on = fx.launch_at_login();
        // When the current state cannot be read it counts as off, so choosing the item tries to
        // switch it on.
        auto changed = on && *on ? fx.set_launch_at_login(false) : fx.set_launch_at_login(true);
        if (!changed) framework::log::error(kTarget, "could not change launch at login: " + changed.error());
        // Runs after a failure too, so the check mark is read again from the system and does not
        // show a change that did not happen.
        return fx.refresh();
    }
    auto next = settings_change(mcp->settings, id);
    if (!next) return;
    if (auto applied = fx.apply_settings(*next); !applied) {
        framework::log::error(kTarget, "could not save the MCP settings: " + applied.error());
        // Needed only on failure, since a successful apply_settings refreshes the menu itself.
        fx.refresh();
    }
}

void on_menu_event(const framework::AppHandle& app, const std::string& id) {
    auto* tray = app.try_state<Tray>();
    if (!tray) return;
    on_menu_event(app_effects(app, *tray), id);
}

// The Tray is registered only once the icon exists, so a failed creation leaves no state behind.
// It must be managed before the refresh, which finds it through try_state; an event that arrives
// earlier finds none and does nothing.
framework::Result<void> create(const framework::AppHandle& app, Mcp mcp) {
    framework::TrayIconOptions options;
    options.id = "korvane";
    options.png = icon_png();
    options.template_image = true;
    options.tooltip = "Korvane";
    options.menu_on_left_click = true;
    options.on_menu_event = [](const framework::AppHandle& a, const std::string& id) { on_menu_event(a, id); };
    options.on_pointer_enter = [](const framework::AppHandle& a) { refresh(a); };
    auto icon = framework::create_tray_icon(app, std::move(options));
    if (!icon) return framework::fail(icon.error());
    auto tray = std::make_shared<Tray>();
    tray->mcp = std::move(mcp);
    tray->icon = *icon;
    app.manage(tray);
    refresh(app);
    return {};
}

void refresh(const framework::AppHandle& app) {
    auto* tray = app.try_state<Tray>();
    if (!tray) return;
    MenuState state;
    state.mcp = mcp_view(*tray);
    // Leaves the current menu and visibility as they are.
    if (!state.mcp) return;
    std::optional<framework::TrayIcon> icon;
    {
        // The icon and the rows are copied out under their own locks, one after the other, so
        // neither mutex is held while the menu is built and handed to the platform.
        std::lock_guard lock(tray->icon_mutex);
        icon = tray->icon;
    }
    if (!icon) return;
    {
        std::lock_guard lock(tray->activities_mutex);
        state.activities = tray->activities;
    }
    auto on = app.autostart().is_enabled();
    state.launch_at_login = on && *on;
    state.now = now_ms();

    framework::Menu menu{build_entries(build_menu(state))};
    if (auto set = icon->set_menu(menu); !set)
        framework::log::error(kTarget, "could not build the menu bar menu: " + set.error());
    const auto& settings = state.mcp->settings;
    (void)icon->set_visible(!settings || settings->show_in_menu_bar);
}

void set_activity(const framework::AppHandle& app, std::vector<TrayActivity> rows) {
    if (auto* tray = app.try_state<Tray>()) {
        if (rows.size() > kMaxActivities) rows.resize(kMaxActivities);
        // The lock ends with this block because refresh takes the same mutex, and locking a
        // std::mutex twice on one thread would hang.
        std::lock_guard lock(tray->activities_mutex);
        tray->activities = std::move(rows);
    }
    refresh(app);
}

}  // namespace tray
