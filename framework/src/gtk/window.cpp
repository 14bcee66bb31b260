// Window operations by label, marshalled to the main thread; paths of the platform.
#include <climits>
#include <future>
#include <unistd.h>

#include "gtk/impl.hpp"

namespace framework {
namespace {

// Runs op on the main thread with the window's entry and waits for its result.
template <class T>
Result<T> with_window(const AppHandle* app, const std::string& label, std::function<Result<T>(WindowEntry&)> op) {
    // The window is looked up again on every call, so a Window whose label has no entry gets an
    // error from each operation rather than a dangling pointer.
    auto& impl = handle_impl(*app);
    // label and op are copied into the closure because it may run later, on another thread's
    // stack; only impl is held by reference.
    auto run = [&impl, label, op]() -> Result<T> {
        auto it = impl.windows.find(label);
        if (it == impl.windows.end()) return fail("window not found: " + label);
        return op(it->second);
    };
    // On the main thread the work has to run directly: posting it and then waiting would block the
    // very thread that must carry it out.
    if (app->on_main_thread()) return run();
    // A std::promise can only be moved, so it is held through a shared_ptr to keep the posted
    // lambda copyable.
    auto promise = std::make_shared<std::promise<Result<T>>>();
    auto future = promise->get_future();
    auto posted = app->run_on_main([promise, run] { promise->set_value(run()); });
    // Nothing will fill the promise when posting fails, so this must return before the wait below.
    if (!posted) return fail(posted.error());
    return future.get();
}

Result<void> ok() { return {}; }

}  // namespace

// Only the handle and the label are kept, with no check that such a window exists.
Window::Window(const AppHandle& app, std::string label)
    : app_(std::make_shared<const AppHandle>(app)), label_(std::move(label)) {}

Result<void> Window::show() const {
    return with_window<void>(app_.get(), label_, [](WindowEntry& e) {
        gtk_widget_show(GTK_WIDGET(e.window));
        return ok();
    });
}

Result<void> Window::hide() const {
    return with_window<void>(app_.get(), label_, [](WindowEntry& e) {
        gtk_widget_hide(GTK_WIDGET(e.window));
        return ok();
    });
}

Result<void> Window::unminimize() const {
    return with_window<void>(app_.get(), label_, [](WindowEntry& e) {
        gtk_window_deiconify(e.window);
        return ok();
    });
}

Result<void> Window::set_focus() const {
    return with_window<void>(app_.get(), label_, [](WindowEntry& e) {
        gtk_window_present_with_time(e.window, GDK_CURRENT_TIME);
        // The entry may have no view; the window is then still raised, without moving keyboard
        // focus inside it.
        if (e.view) gtk_widget_grab_focus(GTK_WIDGET(e.view));
        return ok();
    });
}

Result<bool> Window::is_visible() const {
    return with_window<bool>(app_.get(), label_, [](WindowEntry& e) -> Result<bool> {
        return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(e.window)));
    });
}

Result<void> Window::emit(const std::string& event, const Json& payload) const {
    // The event and payload are captured by value, since the lambda can run on a different thread
    // from the caller's.
    return with_window<void>(app_.get(), label_, [event, payload](WindowEntry& e) {
        return evaluate_event(e.view, event, payload);
    });
}

Result<void> Window::close() const {
    return with_window<void>(app_.get(), label_, [](WindowEntry& e) {
        gtk_widget_destroy(GTK_WIDGET(e.window));
        return ok();
    });
}

Result<std::filesystem::path> AppHandle::app_data_dir() const {
    const char* data = g_get_user_data_dir();
    if (!data || !*data) return fail("unknown path");
    return std::filesystem::path(data) / info().identifier;
}

Result<std::filesystem::path> AppHandle::home_dir() const {
    const char* home = g_get_home_dir();
    if (!home || !*home) return fail("unknown path");
    return std::filesystem::path(home);
}

Result<std::filesystem::path> AppHandle::download_dir() const {
    // GLib returns null when the user has no download directory configured; the fallback is then
    // Downloads under the home directory, and a failure to find home is passed on.
    if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir && *dir)
        return std::filesystem::path(dir);
    auto home = home_dir();
    if (!home) return home;
    return *home / "Downloads";
}

std::filesystem::path AppHandle::executable_path() const {
    // A path set in the app's state takes precedence over asking the kernel.
    if (!impl_->app->executable.empty()) return impl_->app->executable;
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length n. An
    // error or an empty result gives an empty path.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::filesystem::path(std::string(buffer, static_cast<std::size_t>(n)));
}

}  // namespace framework
