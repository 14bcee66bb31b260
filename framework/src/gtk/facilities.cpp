// The framework's own facility commands that the page uses: event listeners, the window's drag and
// close operations, application information, the opener and process restart.
#include <gio/gio.h>

#include "framework/http.hpp"
#include "framework/log.hpp"
#include "framework/permissions.hpp"
#include "gtk/impl.hpp"

namespace framework {
namespace updater {
// Answers the calls a page makes to the framework by name. register_builtin_facilities puts the
// handlers into the application's command map: events, application information and window
// operations always, the opener, restart, HTTP and updater only if the application chose them. A
// handler receives the calling page's Invocation and settles it with resolve or reject, in one
// case only after a D-Bus reply. Windows and listener counts are used without a lock, so the
// handlers belong on the main thread.
void register_commands(std::map<std::string, FacilityCommand>& commands);
}
namespace {

// Must equal the constant of the same name in app.cpp: finish_process restarts only when the exit
// code matches its own copy, and otherwise ends with the number as a plain status.
constexpr int kRestartCode = 2147483647;

// A body that is not JSON, a body that is not an object, a missing key and a value of another type
// all give nullopt, so callers need just one rejection.
std::optional<std::string> string_arg(const Invocation& inv, const char* key) {
    if (!inv.is_json() || !inv.json().is_object()) return std::nullopt;
    auto it = inv.json().find(key);
    if (it == inv.json().end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Runs op with the calling window's entry on the main thread.
void with_caller(const AppHandle& app, const Invocation& inv, std::function<void(WindowEntry&)> op) {
    auto& impl = handle_impl(app);
    auto it = impl.windows.find(inv.window_label());
    if (it == impl.windows.end()) {
        inv.reject("window not found");
        return;
    }
    // op must not destroy the window: the destroy handler erases this map entry while op still
    // holds a reference to it. That is why window/destroy does its own lookup.
    op(it->second);
    inv.resolve(nullptr);
}

// Adds delta to the calling window's listener count for the event. The window's delete-event
// handler reads the count to decide whether the page is asked before closing.
void listen(const AppHandle& app, Invocation inv, int delta) {
    auto event = string_arg(inv, "event");
    if (!event) {
        inv.reject(invalid_argument(inv.command(), "event", "expected a string"));
        return;
    }
    auto& count = handle_impl(app).listeners[*event][inv.window_label()];
    // Clamped so that a surplus unlisten cannot cancel a later listen: 0 - 1 stays 0 and the next
    // listen gives 1, whereas from -1 it would give 0 and the page would seem not to listen.
    count = std::max(0, count + delta);
    inv.resolve(nullptr);
}

void open_url(const AppHandle& app, Invocation inv) {
    auto url = string_arg(inv, "url");
    if (!url) return inv.reject(invalid_argument(inv.command(), "url", "expected a string"));
    const auto& scopes = app.context().permissions.scopes;
    // Without a scope entry for this command no URL may be opened. That case, a URL that cannot be
    // normalised and one outside the scope share the same rejection.
    auto scope = scopes.find("opener/open_url");
    auto normalized = permissions::normalize_url(*url);
    if (scope == scopes.end() || !normalized || !permissions::url_in_scope(scope->second, *url))
        return inv.reject("not allowed to open url " + *url);
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(normalized->c_str(), nullptr, &error)) {
        // The text is copied before the error that owns it is freed.
        std::string message = error ? error->message : "could not open the url";
        g_clear_error(&error);
        return inv.reject(message);
    }
    inv.resolve(nullptr);
}

void open_path(const AppHandle& app, Invocation inv) {
    auto path = string_arg(inv, "path");
    if (!path) return inv.reject(invalid_argument(inv.command(), "path", "expected a string"));
    const auto& scopes = app.context().permissions.scopes;
    auto scope = scopes.find("opener/open_path");
    auto downloads = app.download_dir();
    std::optional<std::filesystem::path> checked;
    // checked stays empty if the scope entry or the download directory is missing, so both lead to
    // the rejection below. The path opened later is the one this check returned, not the page's
    // text.
    if (scope != scopes.end() && downloads) checked = permissions::path_in_scope(scope->second, *path, *downloads);
    if (!checked) return inv.reject("not allowed to open path " + *path);
    GFile* file = g_file_new_for_path(checked->c_str());
    // The launcher takes a URI, and GFile does the escaping: a space in a file name becomes %20.
    char* uri = g_file_get_uri(file);
    GError* error = nullptr;
    bool ok = g_app_info_launch_default_for_uri(uri, nullptr, &error);
    g_free(uri);
    g_object_unref(file);
    if (!ok) {
        std::string message = error ? error->message : "could not open the file";
        g_clear_error(&error);
        return inv.reject(message);
    }
    inv.resolve(nullptr);
}

// Asks the desktop's file manager over D-Bus to show the item. This returns before the answer
// arrives, and the page's call stays open until the callback settles it.
void reveal_item(const AppHandle&, Invocation inv) {
    auto path = string_arg(inv, "path");
    if (!path) return inv.reject(invalid_argument(inv.command(), "path", "expected a string"));
    GFile* file = g_file_new_for_path(path->c_str());
    char* uri = g_file_get_uri(file);
    g_object_unref(file);
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&uris, "s", uri);
    // The builder made its own copy of the string, so it can be freed before the message is sent.
    g_free(uri);
    // The local Invocation is gone when the reply arrives, so a heap copy travels with the call.
    // The callback deletes it after resolving or rejecting.
    auto* pending = new Invocation(inv);
    g_dbus_connection_call(
        g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr), "org.freedesktop.FileManager1",
        "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
        g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* inv = static_cast<Invocation*>(data);
            GError* error = nullptr;
            // Returns null with an error set if the call failed or no answer came within the 5000
            // milliseconds given above, so a silent file manager ends in a rejection, not in a
            // page that waits forever.
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (reply) {
                g_variant_unref(reply);
                inv->resolve(nullptr);
            } else {
                inv->reject(error ? error->message : "no file manager answered");
                g_clear_error(&error);
            }
            delete inv;
        },
        pending);
}

}  // namespace

void register_builtin_facilities(App::Impl& app) {
    auto add = [&app](const std::string& name, FacilityCommand command) {
        // emplace leaves an existing name alone, so a command the application registered on the
        // builder wins over the built-in one.
        app.facility_commands.emplace(name, std::move(command));
    };
    add("event/listen", [](const AppHandle& a, Invocation inv) { listen(a, inv, +1); });
    add("event/unlisten", [](const AppHandle& a, Invocation inv) { listen(a, inv, -1); });
    add("app/version", [](const AppHandle& a, Invocation inv) { inv.resolve(a.info().version); });
    add("app/name", [](const AppHandle& a, Invocation inv) { inv.resolve(a.info().name); });
    add("app/identifier", [](const AppHandle& a, Invocation inv) { inv.resolve(a.info().identifier); });
    add("window/start_dragging", [](const AppHandle& a, Invocation inv) {
        with_caller(a, inv, [](WindowEntry& e) {
            // The drag is started from the stored button press, because the page's command arrives
            // only after that press was handled.
            gtk_window_begin_move_drag(e.window, e.press_button, e.press_x, e.press_y, e.press_time);
        });
    });
    auto toggle = [](const AppHandle& a, Invocation inv) {
        with_caller(a, inv, [](WindowEntry& e) {
            if (gtk_window_is_maximized(e.window)) gtk_window_unmaximize(e.window);
            else gtk_window_maximize(e.window);
        });
    };
    add("window/toggle_maximize", toggle);
    add("window/internal_toggle_maximize", toggle);
    add("window/destroy", [](const AppHandle& a, Invocation inv) {
        // Answer first: the page goes away with the window.
        auto& impl = handle_impl(a);
        auto it = impl.windows.find(inv.window_label());
        if (it == impl.windows.end()) return inv.reject("window not found");
        GtkWindow* window = it->second.window;
        inv.resolve(nullptr);
        // Deferred to an idle callback so that this handler has returned before the window goes
        // away. Destroying directly, rather than closing, skips delete-event, which would ask the
        // page again.
        g_idle_add(+[](gpointer w) -> gboolean {
            gtk_widget_destroy(GTK_WIDGET(w));
            return G_SOURCE_REMOVE;
        }, window);
    });
    for (auto f : app.facilities) {
        if (f == Facility::Opener) {
            add("opener/open_url", open_url);
            add("opener/open_path", open_path);
            add("opener/reveal_item_in_dir", reveal_item);
        } else if (f == Facility::Process) {
            add("process/restart", [](const AppHandle& a, Invocation inv) {
                inv.resolve(nullptr);
                // Only posts the request, so the answer above goes first. The application may
                // still prevent the exit, and then no restart happens although the page's call was
                // resolved.
                a.request_exit(kRestartCode);
            });
        } else if (f == Facility::Http) {
            http::register_commands(add);
        } else if (f == Facility::Updater) {
            // Gets the map itself instead of add, so the rule that existing names are kept is not
            // enforced here.
            updater::register_commands(app.facility_commands);
        }
    }
}

}  // namespace framework
