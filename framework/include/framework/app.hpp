#pragma once
// The portable face of the desktop web-view framework. Nothing here names GTK or WebKit; the
// backend in src/gtk/ is the only place that does.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "framework/context.hpp"
#include "framework/json.hpp"
#include "framework/result.hpp"
#include "framework/runtime.hpp"

namespace framework {

using Bytes = std::vector<std::uint8_t>;

// Request headers of a command, names lower-cased.
struct Headers {
    std::vector<std::pair<std::string, std::string>> items;
    std::optional<std::string> get(std::string_view name) const;
};

// One call of the page. It is answered exactly once, from any thread; later answers are ignored,
// and an invocation dropped unanswered fails the page's call instead of leaving it hanging.
class Invocation {
public:
    struct Impl;
    explicit Invocation(std::shared_ptr<Impl> impl);

    const std::string& command() const;
    bool is_json() const;          // the body was JSON (an object of named arguments)
    const Json& json() const;      // null unless is_json()
    const Bytes& body() const;     // the raw body (also set for JSON calls)
    const Headers& headers() const;
    const std::string& window_label() const;
    const std::string& origin() const;

    void resolve(const Json& value) const;
    void resolve_bytes(Bytes bytes, std::string content_type = "application/octet-stream") const;
    void reject(std::string message) const;
    bool answered() const;

private:
    std::shared_ptr<Impl> impl_;
};

// The framework's own error texts for calls that never reach a command.
std::string command_not_found(std::string_view command);
std::string invalid_argument(std::string_view command, std::string_view key, std::string_view why);

enum class RunEventKind { Ready, ExitRequested, Exit, Reopen };

struct RunEvent {
    RunEventKind kind;
    std::optional<int> code;       // ExitRequested: the code asked for; none when the last window closed
    std::function<void()> prevent; // ExitRequested: keeps the loop running
};

enum class ActivationPolicy { Regular, Accessory };

enum class PageLoadPhase { Started, Finished };
struct PageLoad {
    PageLoadPhase phase;
    std::string url;
};

class AppHandle;

// A window by label. Every call is marshalled to the main thread.
class Window {
public:
    Window(const AppHandle& app, std::string label);
    const std::string& label() const { return label_; }
    Result<void> show() const;
    Result<void> hide() const;
    Result<void> unminimize() const;
    Result<void> set_focus() const;
    Result<bool> is_visible() const;
    Result<void> emit(const std::string& event, const Json& payload) const;
    Result<void> close() const;

private:
    std::shared_ptr<const AppHandle> app_;  // a copy: a Window may outlive the handle it came from
    std::string label_;
};

struct MenuItem {
    std::string id;
    std::string title;
    bool enabled = true;
    std::string accelerator;        // "CmdOrCtrl+Q" form
    bool checkable = false;
    bool checked = false;
    bool separator = false;
    std::vector<MenuItem> submenu;  // non-empty: this item is a submenu
    bool is_submenu() const { return !submenu.empty(); }
    static MenuItem sep() { MenuItem m; m.separator = true; return m; }
};

struct Menu {
    std::vector<MenuItem> items;
};

// The framework's default application menu: an application submenu ending in the stock Quit item.
Menu default_app_menu(const std::string& product_name);

// Launch at login.
class Autostart {
public:
    virtual ~Autostart() = default;
    virtual Result<bool> is_enabled() = 0;
    virtual Result<void> enable() = 0;
    virtual Result<void> disable() = 0;
};

struct AppInfo {
    std::string name;
    std::string version;
    std::string identifier;
};

class AppHandle {
public:
    struct Impl;
    explicit AppHandle(std::shared_ptr<Impl> impl);

    // Process-wide singletons by type: one value per type, registered once, kept for the run.
    template <class T>
    void manage(std::shared_ptr<T> value) const { manage_any(typeid(T), std::move(value)); }
    template <class T>
    T* try_state() const { return static_cast<T*>(find_any(typeid(T))); }
    template <class T>
    T& state() const {
        auto* p = try_state<T>();
        if (!p) fatal_missing(typeid(T).name());
        return *p;
    }

    std::optional<Window> window(const std::string& label) const;
    // To every window of the application.
    Result<void> emit(const std::string& event, const Json& payload) const;
    // Posts an exit request to the loop; the ExitRequested event follows after the current handler.
    void request_exit(int code) const;
    Result<void> set_activation_policy(ActivationPolicy policy) const;
    // Runs fn on the main thread (at once when called there).
    Result<void> run_on_main(std::function<void()> fn) const;
    bool on_main_thread() const;

    Result<void> set_menu(const Menu& menu) const;
    void on_menu_event(std::function<void(const AppHandle&, const std::string& id)> handler) const;

    Runtime& runtime() const;
    AppInfo info() const;
    const Context& context() const;
    Autostart& autostart() const;

    Result<std::filesystem::path> app_data_dir() const;  // $XDG_DATA_HOME/<identifier>
    Result<std::filesystem::path> home_dir() const;
    Result<std::filesystem::path> download_dir() const;
    std::filesystem::path executable_path() const;       // as the system reports it

    Impl& impl() const { return *impl_; }

private:
    void manage_any(std::type_index type, std::shared_ptr<void> value) const;
    void* find_any(std::type_index type) const;
    [[noreturn]] static void fatal_missing(const char* type);
    std::shared_ptr<Impl> impl_;
};

// A command of a framework facility ("http/fetch", "opener/open_url", …), run after the
// permission check. It answers the invocation itself, now or later.
using FacilityCommand = std::function<void(const AppHandle&, Invocation)>;

enum class Facility { Http, Opener, Process, Autostart, Updater };

class App {
public:
    struct Impl;
    explicit App(std::shared_ptr<Impl> impl);
    // Runs the event loop on the calling (main) thread; never returns.
    [[noreturn]] void run(std::function<void(const AppHandle&, RunEvent&)> on_event);
    AppHandle handle() const;

private:
    std::shared_ptr<Impl> impl_;
};

class Builder {
public:
    Builder();
    Builder& facility(Facility f);
    Builder& facility_command(std::string name, FacilityCommand command);
    Builder& setup(std::function<Result<void>(const AppHandle&)> hook);
    Builder& on_page_load(std::function<void(const AppHandle&, const Window&, const PageLoad&)> hook);
    // Returns false when the command is not one of the application's; the framework then fails
    // the call with command_not_found.
    Builder& invoke_handler(std::function<bool(const AppHandle&, Invocation)> handler);
    Result<App> build(Context context, int argc, char** argv);

private:
    std::shared_ptr<App::Impl> impl_;
};

}  // namespace framework
