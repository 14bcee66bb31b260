// tray_set_activity: the newest agent actions for the menu-bar menu.
#include "lib/commands.hpp"
#include "tray/tray.hpp"

namespace korvane_lib::commands {

// The rows are parsed in full before the tray is touched, so a bad entry rejects the call without
// set_activity being reached. An "entries" of null counts as present and is left to
// parse_activities to judge.
void tray_set_activity(const AppHandle& app, const Invocation& inv) {
    if (!inv.is_json() || !inv.json().is_object())
        return inv.reject(framework::invalid_argument(inv.command(), "entries", "expected a JSON object of arguments"));
    auto it = inv.json().find("entries");
    if (it == inv.json().end()) return inv.reject(framework::invalid_argument(inv.command(), "entries", "missing"));
    auto rows = tray::parse_activities(*it);
    if (!rows) return inv.reject(framework::invalid_argument(inv.command(), "entries", rows.error()));
    tray::set_activity(app, std::move(*rows));
    inv.resolve(nullptr);
}

}  // namespace korvane_lib::commands
