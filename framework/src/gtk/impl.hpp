#pragma once
// Private state of the GTK backend, shared by its translation units.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "framework/app.hpp"

namespace framework {

struct WindowEntry {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    // The last button press on the view, for start_dragging.
    int press_button = 1;
    int press_x = 0, press_y = 0;
    guint32 press_time = 0;
};

struct AppHandle::Impl {
    App::Impl* app = nullptr;

    std::mutex state_mutex;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states;

    GtkApplication* gtk_app = nullptr;
    GMainContext* main_context = nullptr;
    std::thread::id main_thread;
    bool started = false;  // windows created, setup ran

    std::map<std::string, WindowEntry> windows;  // main thread only
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<Autostart> autostart;

    std::function<void(const AppHandle&, RunEvent&)> on_event;
    std::function<void(const AppHandle&, const std::string&)> menu_handler;

    // Page-side listeners per event name and window label (event/listen), main thread only.
    std::map<std::string, std::map<std::string, int>> listeners;

    int exit_code = 0;
    bool exit_pending = false;  // the loop is ending
};

struct App::Impl {
    Context context;
    std::vector<Facility> facilities;
    std::map<std::string, FacilityCommand> facility_commands;
    std::function<Result<void>(const AppHandle&)> setup;
    std::function<void(const AppHandle&, const Window&, const PageLoad&)> page_load;
    std::function<bool(const AppHandle&, Invocation)> invoke_handler;
    std::vector<std::string> argv;
    // The program's path when it started: an installed update replaces the file behind
    // /proc/self/exe, and a restart must start the new one.
    std::filesystem::path executable;
    std::shared_ptr<AppHandle::Impl> handle;
    bool automation = false;
};

// webview.cpp
void register_schemes(AppHandle handle, WebKitWebContext* context);
WebKitWebView* create_web_view(AppHandle handle, const WindowConfig& config, WebKitWebContext* context,
                               WebKitUserContentManager* scripts);
WebKitWebContext* create_web_context(AppHandle handle);
void load_page(WebKitWebView* view, const WindowConfig& config);
Result<void> evaluate_event(WebKitWebView* view, const std::string& event, const Json& payload);

// automation.cpp: WebDriver control, only in a start with "--automation".
void allow_automation(const AppHandle& handle, WebKitWebContext* context);
bool controlled_by_automation(const AppHandle& handle, const WindowConfig& config);
void watch_automation_close(WebKitWebView* view);

// facilities.cpp
void register_builtin_facilities(App::Impl& app);

// menu.cpp
void install_app_menu(AppHandle handle, const Menu& menu);

// The raw state behind a handle, for the backend's own translation units.
AppHandle::Impl& handle_impl(const AppHandle& handle);
AppHandle make_handle(const std::shared_ptr<AppHandle::Impl>& impl);

}  // namespace framework
