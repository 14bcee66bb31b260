// WebDriver control of the real program, for end-to-end tests only: active when the program is
// started with "--automation" (WebKitWebDriver passes it), otherwise nothing here runs.
//
// The driver never gets a window of its own: it is handed the main window's view, which must have
// been created as controlled by automation. Closing it through the driver closes the window, as
// the user's close button would.
#include <cstdlib>
#include <string>

#include "framework/log.hpp"
#include "gtk/impl.hpp"

namespace framework {
namespace {

// "0.1.0" → 0, 1, 0; missing or unreadable parts count as 0.
void parse_version(const std::string& text, guint64 parts[3]) {
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        parts[i] = 0;
        if (at >= text.size()) continue;
        char* end = nullptr;
        parts[i] = std::strtoull(text.c_str() + at, &end, 10);
        at = static_cast<std::size_t>(end - text.c_str());
        if (at < text.size() && text[at] == '.') ++at;
        else at = text.size();
    }
}

// The view the driver controls: the first configured window's, while that window exists.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    auto& impl = *static_cast<AppHandle::Impl*>(data);
    const auto& windows = impl.app->context.windows;
    if (windows.empty()) return nullptr;
    auto it = impl.windows.find(windows.front().label);
    if (it == impl.windows.end() || !it->second.view) {
        log::warn("framework::automation", "no main window for the automation session");
        return nullptr;
    }
    return it->second.view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto& impl = *static_cast<AppHandle::Impl*>(data);
    const auto& identity = impl.app->context.identity;
    guint64 version[3];
    parse_version(identity.version, version);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, identity.product_name.c_str());
    webkit_application_info_set_version(info, version[0], version[1], version[2]);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), &impl);
}

void on_close(WebKitWebView* view, gpointer) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (GTK_IS_WINDOW(top)) gtk_widget_destroy(top);
}

}  // namespace

bool controlled_by_automation(const AppHandle& handle, const WindowConfig& config) {
    const auto& app = *handle_impl(handle).app;
    return app.automation && !app.context.windows.empty() && app.context.windows.front().label == config.label;
}

void allow_automation(const AppHandle& handle, WebKitWebContext* context) {
    if (!handle_impl(handle).app->automation) return;
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &handle_impl(handle));
}

void watch_automation_close(WebKitWebView* view) {
    if (!webkit_web_view_is_controlled_by_automation(view)) return;
    g_signal_connect(view, "close", G_CALLBACK(on_close), nullptr);
}

}  // namespace framework
