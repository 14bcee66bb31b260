#pragma once
// The menu-bar (status) icon: an image, a tooltip and a menu that is replaced as a whole. Every
// call is marshalled to the main thread, so any thread may use a handle.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/app.hpp"

namespace framework {

struct TrayIconOptions {
    std::string id;                      // also names the exported item
    Bytes png;                           // the icon image; it must decode
    bool template_image = false;         // drawn as a symbolic (tinted) icon
    std::string tooltip;
    bool menu_on_left_click = true;
    // The id of every item of this icon's menu that the user chooses (main thread).
    std::function<void(const AppHandle&, const std::string& id)> on_menu_event;
    // The pointer came over the icon. Status-notifier hosts report no hover, so the handler is
    // also called every `pointer_interval` to keep time-dependent texts current.
    std::function<void(const AppHandle&)> on_pointer_enter;
    std::chrono::milliseconds pointer_interval{30000};
};

class TrayIcon {
public:
    struct Impl;
    explicit TrayIcon(std::shared_ptr<Impl> impl);

    // Replaces the menu by one built from nothing; check items are check menu items.
    Result<void> set_menu(const Menu& menu) const;
    Result<void> set_visible(bool visible) const;

private:
    std::shared_ptr<Impl> impl_;
};

// Creates the icon without a menu and hidden until set_visible(true). A desktop without a
// status-notifier host is not an error: the icon then waits, unseen, for a host to appear.
Result<TrayIcon> create_tray_icon(const AppHandle& app, TrayIconOptions options);

}  // namespace framework
