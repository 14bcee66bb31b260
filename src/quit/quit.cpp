/*
 * Holds back an exit request that carries a code, asks the web UI through an event, and exits on
 * whichever comes first: its answer, a timeout or a failed emit. These paths share the atomics in
 * Quit, and the one that flips done makes the exit call. Side effects go through Effects, which
 * the AppHandle overloads fill with the real ones.
 */
#include "quit/quit.hpp"

#include <string>
#include <thread>

#include "framework/log.hpp"

namespace quit {

Effects app_effects(const framework::AppHandle& app) {
    return Effects{
        [app] { return app.emit("app:quit", nullptr); },
        [app](int code) { app.request_exit(code); },
        [](std::function<void()> fn) { std::thread(std::move(fn)).detach(); },
        [](std::chrono::seconds delay) { std::this_thread::sleep_for(delay); },
    };
}

void exit_requested(Quit* quit, std::optional<int> code, const std::function<void()>& prevent, const Effects& fx) {
    if (!quit || !code || *code == kRestartCode) return;
    // Once done is set, a request passes without prevent, so the final exit is not held back.
    if (quit->done.load()) return;
    // A repeat starts no second event or timer and its code is dropped: 0 followed by 5 still
    // exits with 0.
    if (quit->requested.exchange(true)) {
        prevent();
        return;
    }
    quit->code.exchange(*code);
    prevent();
    if (fx.emit_quit()) {
        int stored = *code;
        // Captures fx by copy because the thread can outlive this call.
        fx.start_thread([quit, stored, fx] { fallback(quit, stored, fx); });
        return;
    }
    if (!quit->done.exchange(true)) fx.request_exit(quit->code.load());
}

void fallback(Quit* quit, int code, const Effects& fx) {
    fx.sleep(std::chrono::duration_cast<std::chrono::seconds>(kFallbackDelay));
    framework::log::info("korvane::quit", "quitting without the webview's answer (code " + std::to_string(code) + ")");
    if (quit && !quit->done.exchange(true)) fx.request_exit(quit->code.load());
}

void quit_ready(Quit* quit, const Effects& fx) {
    if (quit && !quit->done.exchange(true)) fx.request_exit(quit->code.load());
}

void exit_requested(const framework::AppHandle& app, std::optional<int> code, const std::function<void()>& prevent) {
    exit_requested(app.try_state<Quit>(), code, prevent, app_effects(app));
}

void quit_ready(const framework::AppHandle& app) { quit_ready(app.try_state<Quit>(), app_effects(app)); }

framework::Menu build_menu(framework::Menu menu, const std::string& product_name) {
    if (menu.items.empty() || !menu.items.front().is_submenu()) return menu;
    auto& app_menu = menu.items.front().submenu;
    // Relies on the stock Quit entry being the last one in the first submenu.
    if (!app_menu.empty()) app_menu.pop_back();
    framework::MenuItem item;
    item.id = kQuitItem;
    item.title = "Quit " + product_name;
    item.enabled = true;
    item.accelerator = "CmdOrCtrl+Q";
    app_menu.push_back(item);
    return menu;
}

framework::Result<void> set_menu(const framework::AppHandle& app) {
    auto name = app.info().name;
    auto menu = build_menu(framework::default_app_menu(name), name);
    if (auto result = app.set_menu(menu); !result) return result;
    app.on_menu_event([](const framework::AppHandle& handle, const std::string& id) {
        if (id == kQuitItem) handle.request_exit(0);
    });
    return {};
}

}  // namespace quit
