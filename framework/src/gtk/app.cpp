// The application object on GTK: single instance through GtkApplication, the event loop, run
// events, exit requests and restart, managed singletons and main-thread marshalling.
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

#include "framework/autostart.hpp"
#include "framework/log.hpp"
#include "gtk/impl.hpp"

namespace framework {
namespace {

// Takes the program from Builder::build to _exit. App::run fills in the shared handle state and
// gives its thread to the GTK loop; the first command line then creates the windows, runs the
// setup hook and delivers Ready, while later ones only deliver Reopen. Other threads reach the
// windows by queuing work on the main context. Closing the last window and request_exit both lead
// to handle_exit_request, and an exit that is not prevented ends inside finish_process, so the
// loop is never unwound. The restart code must stay equal to the constant that process/restart
// passes.
constexpr int kRestartCode = 2147483647;

// Heap box that carries a std::function through GLib's void pointer. The source made in
// post_to_main owns it.
struct MainCall {
    std::function<void()> fn;
};

// Does not delete the call: GLib runs free_main_call when the source is removed, which also covers
// a source that is destroyed before it ever ran. G_SOURCE_REMOVE makes the call one-shot.
gboolean run_main_call(gpointer data) {
    auto* call = static_cast<MainCall*>(data);
    call->fn();
    return G_SOURCE_REMOVE;
}

void free_main_call(gpointer data) { delete static_cast<MainCall*>(data); }

// Always queued on the loop, never run on the calling thread: g_main_context_invoke would run the
// call inline when the caller happens to own the context, or when nobody does yet.
void post_to_main(GMainContext* context, int priority, std::function<void()> fn) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, priority);
    g_source_set_callback(source, run_main_call, new MainCall{std::move(fn)}, free_main_call);
    g_source_attach(source, context);
    // Attaching took the context's own reference, so dropping ours leaves the source alive until
    // it has run.
    g_source_unref(source);
}

// Runs the callback synchronously, so whatever it does to the event, such as preventing an exit,
// is visible to the caller as soon as this returns. Without a callback the event is dropped.
void deliver(AppHandle::Impl& impl, RunEvent& event) {
    if (impl.on_event) impl.on_event(make_handle(impl.app->handle), event);
}

// Order matters here: the Exit event goes out while the runtime still works, then the runtime
// stops, then stdio is flushed by hand because _exit runs no atexit handlers or static
// destructors. Nothing after a call to this function is reached.
[[noreturn]] void finish_process(AppHandle::Impl& impl, int code) {
    RunEvent exit_event{RunEventKind::Exit, std::nullopt, [] {}};
    deliver(impl, exit_event);
    if (impl.runtime) impl.runtime->stop();
    std::fflush(nullptr);
    if (code == kRestartCode) {
        // Give the single-instance name back before the new process asks for it.
        if (auto* connection = g_application_get_dbus_connection(G_APPLICATION(impl.gtk_app)))
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
        // execv wants a null-terminated array of mutable pointers. They point into the strings of
        // argv, which stay untouched until the process image is replaced.
        std::vector<char*> args;
        for (auto& a : impl.app->argv) args.push_back(a.data());
        args.push_back(nullptr);
        ::execv(impl.app->executable.c_str(), args.data());
        // execv returns only on failure. The runtime is stopped and the bus connection closed by
        // now, so the process cannot carry on and ends with status 1.
        std::perror("restart failed");
        _exit(1);
    }
    _exit(code);
}

// One exit request on the main thread: the callback may prevent it.
void handle_exit_request(AppHandle::Impl& impl, std::optional<int> code) {
    // finish_process delivers Exit while this flag is set, so a request that arrives from inside
    // that callback, for example because it destroys the last window, stops here instead of ending
    // the process twice.
    if (impl.exit_pending) return;
    bool prevented = false;
    // The closure refers to a local variable, so the callback may use it only during delivery and
    // must not keep it for later.
    RunEvent event{RunEventKind::ExitRequested, code, [&prevented] { prevented = true; }};
    deliver(impl, event);
    // exit_pending is still false here, so a prevented exit leaves the program running and the
    // next request asks the callback again.
    if (prevented) return;
    impl.exit_pending = true;
    // A request without a code, as after the last window closed, ends with status 0.
    finish_process(impl, code.value_or(0));
}

// The window buttons that float over the page take the page's own colours: muted glyphs that turn to
// the text colour on a round hover of the sidebar's accent, centred on the page's 52px header row.
// GTK does not know which theme the page chose; it follows the system appearance, as the page does
// by default.
struct ButtonColours {
    const char* glyph;
    const char* glyph_hover;
    const char* hover;
    const char* pressed;
};
constexpr ButtonColours kLightButtons{"#56616e", "#1a1f26", "#d8dfe6", "#cbdcee"};
constexpr ButtonColours kDarkButtons{"#8d98a4", "#e2e7ed", "#161b21", "#172638"};

// Fills the placeholders GLYPH, GLYPH_HOVER, HOVER and PRESSED in the style sheet with one colour
// set. The search is case-sensitive, so the :hover selectors are left alone.
std::string window_buttons_css(const ButtonColours& c) {
    std::string css =
        "headerbar.korvane-window-buttons { background: transparent; border: none; box-shadow: none;"
        " min-height: 52px; padding: 0 10px; margin: 0; }"
        "headerbar.korvane-window-buttons button.titlebutton { min-width: 24px; min-height: 24px; padding: 0;"
        " margin: 0 2px; border: none; border-radius: 9999px; background: none; box-shadow: none;"
        " -gtk-icon-shadow: none; color: GLYPH;"
        " transition: background-color 150ms cubic-bezier(.2, 0, 0, 1), color 150ms cubic-bezier(.2, 0, 0, 1); }"
        "headerbar.korvane-window-buttons button.titlebutton:hover { background: HOVER; color: GLYPH_HOVER; }"
        "headerbar.korvane-window-buttons button.titlebutton:active { background: PRESSED; color: GLYPH_HOVER; }"
        "headerbar.korvane-window-buttons button.titlebutton:backdrop { color: GLYPH; }"
        // The theme's minimise glyph is a bar at the foot of its box: lifted to the others' middle.
        "headerbar.korvane-window-buttons button.titlebutton.minimize image { -gtk-icon-transform: translateY(-3px); }";
    // The order is part of the logic: GLYPH_HOVER contains both GLYPH and HOVER and must be
    // replaced before either. With GLYPH first, the light set would turn "GLYPH_HOVER" into
    // "#56616e_HOVER" and then into "#56616e_#d8dfe6", which is not a colour.
    const std::pair<const char*, const char*> slots[] = {
        {"GLYPH_HOVER", c.glyph_hover}, {"GLYPH", c.glyph}, {"HOVER", c.hover}, {"PRESSED", c.pressed}};
    // Each search resumes where the last value was put in. This ends because no colour value
    // contains a placeholder name.
    for (const auto& [name, value] : slots)
        for (auto at = css.find(name); at != std::string::npos; at = css.find(name, at))
            css.replace(at, std::string_view(name).size(), value);
    return css;
}

// Dark if the application preference is set or the theme name says so: "Adwaita-dark" and
// "Adwaita:dark" count, "Adwaita" alone does not.
bool system_is_dark(GtkSettings* settings) {
    gboolean prefer_dark = FALSE;
    gchar* theme = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme, nullptr);
    // g_object_get hands over an allocated string, or null when no name is set; it is copied here
    // so that it can be freed at once.
    const std::string name = theme ? theme : "";
    g_free(theme);
    const auto ends_with = [&](std::string_view end) {
        // The length test comes first because the subtraction is unsigned and would wrap around
        // for a name shorter than the ending.
        return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    return prefer_dark || ends_with("-dark") || ends_with(":dark");
}

// One provider for the screen, reloaded when the system appearance changes.
void style_window_buttons(GtkWidget* buttons) {
    gtk_style_context_add_class(gtk_widget_get_style_context(buttons), "korvane-window-buttons");
    static GtkCssProvider* provider = nullptr;
    // The class is needed on every button bar, but the provider covers the whole screen, so later
    // windows stop here. The provider is kept for the life of the process, since both signal
    // handlers hold it as a plain pointer.
    if (provider) return;
    provider = gtk_css_provider_new();
    GtkSettings* settings = gtk_settings_get_default();
    // The plus sign turns the lambda into a plain function pointer, which G_CALLBACK needs. The
    // same function serves the first load and both change signals.
    const auto reload = +[](GtkSettings* s, GParamSpec*, gpointer data) {
        const std::string css = window_buttons_css(system_is_dark(s) ? kDarkButtons : kLightButtons);
        gtk_css_provider_load_from_data(GTK_CSS_PROVIDER(data), css.c_str(), -1, nullptr);
    };
    reload(settings, nullptr, provider);
    g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(reload), provider);
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(reload), provider);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(buttons), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Builds all configured windows on one shared web context. For each window the entry and its label
// are stored and the signals connected before the page loads, because facility commands and the
// close handlers find the window by its label.
void create_windows(AppHandle::Impl& impl) {
    auto handle = make_handle(impl.app->handle);
    WebKitWebContext* web_context = create_web_context(handle);
    for (const auto& config : impl.app->context.windows) {
        GtkWidget* window = gtk_application_window_new(impl.gtk_app);
        gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
        gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);
        // One positive limit is enough to set the hint; a minimum of 400 by 0 limits only the
        // width.
        if (config.min_width > 0 || config.min_height > 0) {
            GdkGeometry hints{};
            hints.min_width = config.min_width;
            hints.min_height = config.min_height;
            gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
        }
        gtk_window_set_resizable(GTK_WINDOW(window), config.resizable);
        gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), FALSE);

        auto* scripts = webkit_user_content_manager_new();
        WebKitWebView* view = create_web_view(handle, config, web_context, scripts);
        GtkWidget* overlay = gtk_overlay_new();
        gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
        if (config.overlay_title_bar) {
            // No title bar of its own: the page draws the top of the window and its drag regions;
            // the window buttons float over the content's top-left corner.
            GtkWidget* empty = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
            gtk_widget_set_size_request(empty, -1, 0);
            gtk_window_set_titlebar(GTK_WINDOW(window), empty);
            GtkWidget* buttons = gtk_header_bar_new();
            gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(buttons), TRUE);
            gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(buttons), "close,minimize,maximize:");
            gtk_widget_set_halign(buttons, GTK_ALIGN_START);
            gtk_widget_set_valign(buttons, GTK_ALIGN_START);
            style_window_buttons(buttons);
            gtk_overlay_add_overlay(GTK_OVERLAY(overlay), buttons);
        }
        gtk_container_add(GTK_CONTAINER(window), overlay);
        // Shows the contents but not the window itself, so a window configured as invisible stays
        // hidden until something shows it.
        gtk_widget_show_all(overlay);

        WindowEntry entry;
        entry.window = GTK_WINDOW(window);
        entry.view = view;
        impl.windows[config.label] = entry;

        // The window owns this copy of the label, freed with it, so the handlers below do not
        // depend on the config entry.
        g_object_set_data_full(G_OBJECT(window), "korvane-label", g_strdup(config.label.c_str()), g_free);
        // Returning TRUE keeps the window open and FALSE lets GTK destroy it. It stays open only
        // if the page has a listener for the close request and the event could be sent to it.
        g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer data) -> gboolean {
                             auto* impl = static_cast<AppHandle::Impl*>(data);
                             std::string label = static_cast<const char*>(g_object_get_data(G_OBJECT(w), "korvane-label"));
                             // A page that listens for the close request decides; it destroys the window itself.
                             auto it = impl->listeners.find("framework:close-requested");
                             // Indexing by label adds a count of 0 for a window that has no
                             // listener, which reads as not listening.
                             if (it != impl->listeners.end() && it->second[label] > 0) {
                                 auto found = impl->windows.find(label);
                                 // A page that cannot be told would never close the window: it closes now.
                                 return found != impl->windows.end() && found->second.view &&
                                        evaluate_event(found->second.view, "framework:close-requested", nullptr).ok();
                             }
                             // GTK's default handling now destroys the window, which leads to the
                             // destroy handler below.
                             return FALSE;
                         }),
                         &impl);
        g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* w, gpointer data) {
                             auto* impl = static_cast<AppHandle::Impl*>(data);
                             std::string label = static_cast<const char*>(g_object_get_data(G_OBJECT(w), "korvane-label"));
                             // The entry has to go before the empty test below, or the last window
                             // would still be counted and closing it would never request an exit.
                             impl->windows.erase(label);
                             impl->listeners.erase(label);
                             if (impl->windows.empty()) handle_exit_request(*impl, std::nullopt);
                         }),
                         &impl);
        load_page(view, config);
        if (config.visible) gtk_widget_show(window);
    }
}

void start(AppHandle::Impl& impl) {
    // Set before anything else: a further command line is then answered with Reopen instead of
    // building the windows again, and App::run can tell this process from one that only forwarded
    // its arguments.
    impl.started = true;
    auto handle = make_handle(impl.app->handle);
    // Windows exist before the setup hook runs, so the hook can already reach them through its
    // handle.
    create_windows(impl);
    if (impl.app->setup) {
        auto result = impl.app->setup(handle);
        if (!result) {
            std::cerr << "error while running setup hook: " << result.error() << std::endl;
            std::fflush(nullptr);
            // A failed setup ends the process directly with status 101: neither ExitRequested nor
            // Exit is delivered.
            _exit(101);
        }
    }
    RunEvent ready{RunEventKind::Ready, std::nullopt, [] {}};
    deliver(impl, ready);
}

// Runs in the primary instance, for its own start and for command lines forwarded by later
// instances. The returned 0 becomes the exit status of the process that sent the command line.
int on_command_line(GApplication* app, GApplicationCommandLine* command_line, gpointer data) {
    auto* impl = static_cast<AppHandle::Impl*>(data);
    if (g_application_command_line_get_is_remote(command_line) || impl->started) {
        RunEvent reopen{RunEventKind::Reopen, std::nullopt, [] {}};
        deliver(*impl, reopen);
        return 0;
    }
    // Kept alive without a window: the program runs hidden in background mode.
    g_application_hold(app);
    start(*impl);
    return 0;
}

}  // namespace

AppHandle::Impl& handle_impl(const AppHandle& handle) { return handle.impl(); }
AppHandle make_handle(const std::shared_ptr<AppHandle::Impl>& impl) { return AppHandle(impl); }

// ---- AppHandle ----

AppHandle::AppHandle(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

// emplace keeps the first value of a type and ignores later ones, so a pointer already given out
// by find_any is not invalidated by managing the same type again.
void AppHandle::manage_any(std::type_index type, std::shared_ptr<void> value) const {
    std::lock_guard lock(impl_->state_mutex);
    impl_->states.emplace(type, std::move(value));
}

// The lock covers the lookup only. The caller gets a plain pointer, null if the type is not
// managed, and must synchronise its use of the object itself.
void* AppHandle::find_any(std::type_index type) const {
    std::lock_guard lock(impl_->state_mutex);
    auto it = impl_->states.find(type);
    return it == impl_->states.end() ? nullptr : it->second.get();
}

void AppHandle::fatal_missing(const char* type) {
    std::cerr << "state not managed for type " << type << std::endl;
    std::abort();
}

bool AppHandle::on_main_thread() const { return std::this_thread::get_id() == impl_->main_thread; }

// On the main thread fn has finished when this returns; from another thread success means only
// that it was queued. fn must therefore own what it captures.
Result<void> AppHandle::run_on_main(std::function<void()> fn) const {
    if (on_main_thread()) {
        fn();
        return {};
    }
    // The context is set by App::run. Before that main_thread matches no running thread, so even a
    // call from the later main thread ends up here and fails.
    if (!impl_->main_context) return fail("the event loop is not running");
    post_to_main(impl_->main_context, G_PRIORITY_DEFAULT, std::move(fn));
    return {};
}

std::optional<Window> AppHandle::window(const std::string& label) const {
    for (const auto& config : impl_->app->context.windows)
        if (config.label == label) {
            // The window list is fixed by the context; whether it still exists is checked per call.
            return Window(*this, label);
        }
    return std::nullopt;
}

// On the main thread the result is that of the delivery; from other threads it tells only whether
// the event was queued, and later failures are dropped.
Result<void> AppHandle::emit(const std::string& event, const Json& payload) const {
    auto impl = impl_;
    // Captures copies, because the call may run after emit has returned and its reference
    // parameters are gone.
    auto send = [impl, event, payload]() -> Result<void> {
        if (impl->windows.empty()) return fail("no window to emit to");
        Result<void> result;
        for (auto& [label, entry] : impl->windows) {
            auto r = evaluate_event(entry.view, event, payload);
            // A failing window does not stop the others from getting the event; the last failure
            // is the one reported.
            if (!r) result = r;
        }
        return result;
    };
    if (on_main_thread()) return send();
    return run_on_main([send] { (void)send(); });
}

void AppHandle::request_exit(int code) const {
    auto impl = impl_;
    // Without a loop there is nobody to ask, so the process ends at once and no event is
    // delivered.
    if (!impl->main_context) {
        std::fflush(nullptr);
        _exit(code);
    }
    // Posted, never run inline: the ExitRequested event comes after the current handler returns.
    post_to_main(impl->main_context, G_PRIORITY_DEFAULT_IDLE, [impl, code] { handle_exit_request(*impl, code); });
}

Result<void> AppHandle::set_activation_policy(ActivationPolicy policy) const {
    auto impl = impl_;
    // Affects only the windows that exist when this runs.
    return run_on_main([impl, policy] {
        for (auto& [label, entry] : impl->windows) {
            gtk_window_set_skip_taskbar_hint(entry.window, policy == ActivationPolicy::Accessory);
            gtk_window_set_skip_pager_hint(entry.window, policy == ActivationPolicy::Accessory);
        }
    });
}

Runtime& AppHandle::runtime() const { return *impl_->runtime; }
const Context& AppHandle::context() const { return impl_->app->context; }
Autostart& AppHandle::autostart() const { return *impl_->autostart; }

AppInfo AppHandle::info() const {
    const auto& id = impl_->app->context.identity;
    return {id.product_name, id.version, id.identifier};
}

// ---- App ----

App::App(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

AppHandle App::handle() const { return AppHandle(impl_->handle); }

void App::run(std::function<void(const AppHandle&, RunEvent&)> on_event) {
    auto& impl = *impl_->handle;
    // All of this state must be in place before g_application_run, because the command-line
    // handler creates windows and delivers events from within it. The thread that calls run
    // becomes the main thread.
    impl.on_event = std::move(on_event);
    impl.main_thread = std::this_thread::get_id();
    impl.main_context = g_main_context_default();
    impl.runtime = std::make_unique<Runtime>();
    g_signal_connect(impl.gtk_app, "command-line", G_CALLBACK(on_command_line), &impl);
    std::vector<char*> args;
    for (auto& a : impl_->argv) args.push_back(a.data());
    int status = g_application_run(G_APPLICATION(impl.gtk_app), static_cast<int>(args.size()), args.data());
    // Reached by a second instance (its status is the first one's answer) or when the loop stops.
    std::fflush(nullptr);
    // An instance that only forwarded its command line never set started, so it passes on the
    // status it was given.
    _exit(impl.started ? impl.exit_code : status);
}

// ---- Builder ----


Builder::Builder() : impl_(std::make_shared<App::Impl>()) {}

Builder& Builder::facility(Facility f) {
    impl_->facilities.push_back(f);
    return *this;
}
Builder& Builder::facility_command(std::string name, FacilityCommand command) {
    // Assignment lets a later command of the same name replace an earlier one. Built-in commands
    // are added during build without overwriting, so a name registered here takes precedence over
    // them.
    impl_->facility_commands[std::move(name)] = std::move(command);
    return *this;
}
Builder& Builder::setup(std::function<Result<void>(const AppHandle&)> hook) {
    impl_->setup = std::move(hook);
    return *this;
}
Builder& Builder::on_page_load(std::function<void(const AppHandle&, const Window&, const PageLoad&)> hook) {
    impl_->page_load = std::move(hook);
    return *this;
}
Builder& Builder::invoke_handler(std::function<bool(const AppHandle&, Invocation)> handler) {
    impl_->invoke_handler = std::move(handler);
    return *this;
}

Result<App> Builder::build(Context context, int argc, char** argv) {
    auto& app = *impl_;
    app.context = std::move(context);
    for (int i = 0; i < argc; ++i) app.argv.emplace_back(argv[i]);
    // A test-only start that WebDriver can drive: never single-instance.
    for (auto& a : app.argv)
        if (a == "--automation") app.automation = true;
    app.handle = std::make_shared<AppHandle::Impl>();
    // A plain back pointer: App::Impl already owns the handle state, and a shared pointer in
    // return would form a cycle that is never freed. The handle state must not be used after
    // App::Impl is gone.
    app.handle->app = &app;
    {
        char buffer[PATH_MAX];
        ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        // readlink does not terminate the buffer, so the length it returns decides where the path
        // ends. On failure the path stays empty.
        if (n > 0) app.executable = std::string(buffer, static_cast<std::size_t>(n));
    }
    // Needs the executable path, so it has to come after the lookup above.
    app.handle->autostart = make_xdg_autostart(app.context.identity.identifier, app.context.identity.product_name,
                                               app.executable, g_get_user_config_dir());
    auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                                (app.automation ? G_APPLICATION_NON_UNIQUE : 0));
    // GTK accepts a null id and then runs without single-instance behaviour, so an invalid
    // identifier does not stop the program from starting.
    const char* id = g_application_id_is_valid(app.context.identity.identifier.c_str())
                         ? app.context.identity.identifier.c_str()
                         : nullptr;
    app.handle->gtk_app = gtk_application_new(id, flags);
    if (!app.handle->gtk_app) return fail("could not create the application");
    // Comes last because it reads the facilities chosen on the builder and must find the
    // application's own commands already in the map.
    register_builtin_facilities(app);
    return App(impl_);
}

}  // namespace framework
