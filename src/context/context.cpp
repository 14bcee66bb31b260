/*
 * Builds the value that tells the framework what the application is and what its page may do.
 * Origins and updater values come in as build macros; small helpers turn them into the window
 * settings, the page policy and a permission table, and build() puts these together with the
 * caller's assets. The table has two halves that must agree: operations names what the page may
 * call, and scopes narrows some of those operations to URL or path patterns under the same names.
 */
#include "context/context.hpp"

#include <initializer_list>
#include <string>
#include <string_view>

// The outside services are settings of the build (see CMakeLists.txt of this folder).
#ifndef KORVANE_PORTAL_ORIGIN
#error "KORVANE_PORTAL_ORIGIN must be defined by the build"
#endif

namespace korvane_context {
namespace {

// What the page may reach through the HTTP client: the portal, and the central bank's bulletins.
constexpr std::string_view kPortalOrigin = KORVANE_PORTAL_ORIGIN;
// Used in two scopes of different width: HTTP requests are limited to paths below /kurlar/, while
// opening a page in the opener allows the whole origin.
constexpr std::string_view kTcmbOrigin = KORVANE_TCMB_ORIGIN;
// Public pages the screens link to.
constexpr std::string_view kMakerOrigin = KORVANE_MAKER_ORIGIN;
// A full URL rather than an origin: it goes into the opener scope as the build gives it, with no
// slash removed and no wildcard added.
constexpr std::string_view kRepositoryUrl = KORVANE_REPOSITORY_URL;
constexpr std::string_view kRevenueOrigin = KORVANE_REVENUE_ORIGIN;
constexpr std::string_view kLegislationOrigin = KORVANE_LEGISLATION_ORIGIN;

// Passed on unchanged with the key below; the trimming that the origins get does not apply to
// either.
constexpr std::string_view kUpdateEndpoint = KORVANE_UPDATE_ENDPOINT;
constexpr std::string_view kUpdatePubkey = KORVANE_UPDATE_PUBKEY;

// The command channel of the framework, which the page reaches with fetch().
constexpr std::string_view kCommandChannelOrigin = "ipc://localhost";

std::string without_trailing_slash(std::string_view origin) {
    while (!origin.empty() && origin.back() == '/') origin.remove_suffix(1);
    return std::string(origin);
}

framework::ScopeEntry url(std::string pattern) { return {framework::ScopeEntry::Kind::Url, std::move(pattern)}; }

// The label must stay equal to the window name in permissions() and to kMainWindow in the
// background code, which looks the window up by it to show or hide it.
framework::WindowConfig main_window() {
    framework::WindowConfig window;
    window.label = "main";
    window.url = "index.html";
    window.title = "Korvane";
    window.width = 1200;
    window.height = 800;
    window.min_width = 720;
    window.min_height = 480;
    // Shown from the setup hook, so a start in the background never flashes it.
    window.visible = false;
    // The web UI draws the top of the window and its drag regions itself.
    window.overlay_title_bar = true;
    window.hidden_title = true;
    window.resizable = true;
    window.drag_drop_enabled = true;
    window.zoom_hotkeys_enabled = false;
    return window;
}

// One entry per directive of the Content Security Policy. Fetch directives missing here, such as
// media-src, fall back to default-src; base-uri and form-action have no such fallback and would be
// unrestricted if left out. connect-src names no outside origin, because requests to the portal go
// through the http operations of the command channel instead of the page's own connections.
// 'wasm-unsafe-eval' lets WebAssembly compile without also allowing eval of strings.
std::map<std::string, std::string> policy() {
    return {
        {"base-uri", "'none'"},
        {"connect-src", "'self' ipc: " + std::string(kCommandChannelOrigin)},
        {"default-src", "'self'"},
        {"font-src", "'self' data:"},
        {"form-action", "'none'"},
        {"frame-src", "'self' blob: data: about:"},
        {"img-src", "'self' data: blob:"},
        {"object-src", "'none'"},
        {"script-src", "'self' 'wasm-unsafe-eval'"},
        {"style-src", "'self' 'unsafe-inline'"},
    };
}

// Adds operations under the name "facility/op", or the bare op when the facility is empty: "http"
// with "fetch" gives "http/fetch", while "" with "vault_read" stays "vault_read".
void grant(framework::Permissions& table, std::string_view facility, std::initializer_list<std::string_view> ops) {
    for (std::string_view op : ops) {
        std::string name = facility.empty() ? std::string(op) : std::string(facility) + "/" + std::string(op);
        table.operations.insert(std::move(name));
    }
}

// The one grant of the window "main". The event facility grants listening only: the page emits
// nothing that the native side listens to, and an emit grant would let a page forge native events.
framework::Permissions permissions() {
    framework::Permissions table;
    table.window = "main";
    // The application's own commands, which carry no facility prefix.
    grant(table, "",
          {"save_download", "html_to_pdf", "quit_ready", "window_close_requested", "tray_set_activity",
           "mcp_settings", "mcp_set_settings", "mcp_agents_remove", "mcp_agents_add", "mcp_agents", "mcp_respond",
           "mcp_status", "mcp_stop", "mcp_start", "secret_delete", "secret_get", "vault_write", "vault_read"});
    grant(table, "http", {"fetch", "fetch_cancel", "fetch_send", "fetch_read_body", "fetch_cancel_body"});
    grant(table, "opener", {"open_path", "open_url", "reveal_item_in_dir"});
    grant(table, "process", {"restart"});
    grant(table, "updater", {"check", "download", "install", "download_and_install"});
    grant(table, "app",
          {"version", "name", "identifier", "bundle_type", "framework_version", "register_listener",
           "remove_listener"});
    grant(table, "event", {"listen", "unlisten"});
    // Showing, hiding and focusing are not in this list; the background code does them natively,
    // where the flags and the activation policy change along with the window.
    grant(table, "window",
          {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
           "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
           "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "title", "current_monitor",
           "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position", "theme",
           "is_always_on_top", "internal_toggle_maximize", "start_dragging", "toggle_maximize", "destroy"});
    grant(table, "webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"});
    grant(table, "menu",
          {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
           "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled",
           "set_accelerator", "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked",
           "set_checked", "set_icon"});
    grant(table, "tray",
          {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
           "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"});
    grant(table, "image", {"new", "from_bytes", "from_path", "rgba", "size"});
    grant(table, "path",
          {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"});
    grant(table, "resources", {"close"});

    // One scope shared by all the http operations, so a request and the reading of its body are
    // held to the same two patterns.
    const framework::Scope http{{url(without_trailing_slash(kPortalOrigin) + "/*"),
                                 url(without_trailing_slash(kTcmbOrigin) + "/kurlar/*")},
                                {}};
    // These keys must be spelled as grant() builds them, such as "http/fetch_send". An operation
    // added to the http grant above needs adding here too, or it has no scope entry.
    for (std::string_view op : {"fetch", "fetch_cancel", "fetch_send", "fetch_read_body", "fetch_cancel_body"})
        table.scopes["http/" + std::string(op)] = http;
    // A path pattern, unlike the URL patterns of the other scopes.
    table.scopes["opener/open_path"] = {{{framework::ScopeEntry::Kind::Path, "$DOWNLOAD/*"}}, {}};
    table.scopes["opener/open_url"] = {{url(without_trailing_slash(kMakerOrigin) + "/*"),
                                        url(std::string(kRepositoryUrl)),
                                        url(without_trailing_slash(kRevenueOrigin) + "/*"),
                                        url(without_trailing_slash(kLegislationOrigin) + "/*"),
                                        url(without_trailing_slash(kTcmbOrigin) + "/*")},
                                       {}};
    return table;
}

}  // namespace

framework::Context build(const framework::EmbeddedAssets& assets) {
    framework::Context context;
    context.identity = {"Korvane", "0.1.0", "com.melvot.korvane", "GİB e-Arşiv faturaları için masaüstü uygulaması"};
    context.windows = {main_window()};
    context.csp = policy();
    // Browsers ignore 'unsafe-inline' in a directive that also carries a nonce or a hash, so an
    // addition to style-src would block the inline styles that the policy allows.
    context.csp_no_additions = {"style-src"};
    context.permissions = permissions();
    context.assets = assets;
    context.updater = {{std::string(kUpdateEndpoint)}, std::string(kUpdatePubkey), true};
    // Trimmed in the same way as for the http scope, so this origin and the pattern that permits
    // requests to it cannot differ by a slash.
    context.portal_origin = without_trailing_slash(kPortalOrigin);
    return context;
}

}  // namespace korvane_context
