#pragma once
// The application menu and the quit handshake: every exit request with a code gives the web UI one
// chance to clean up (stop the import, log out of the portal) before the process ends.
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

#include "framework/app.hpp"

namespace quit {

inline constexpr int kRestartCode = 2147483647;
inline constexpr auto kFallbackDelay = std::chrono::seconds(3);
inline constexpr const char* kQuitItem = "app-quit";

// Managed singleton; `requested` and `done` are set once and never reset.
struct Quit {
    std::atomic<int> code{0};
    std::atomic<bool> requested{false};
    std::atomic<bool> done{false};
};

// What the handshake does to the world, so its rules can be exercised without a running app.
struct Effects {
    std::function<framework::Result<void>()> emit_quit;
    std::function<void(int code)> request_exit;
    std::function<void(std::function<void()>)> start_thread;
    std::function<void(std::chrono::seconds)> sleep;
};

Effects app_effects(const framework::AppHandle& app);

void exit_requested(Quit* quit, std::optional<int> code, const std::function<void()>& prevent, const Effects& fx);
void quit_ready(Quit* quit, const Effects& fx);
void fallback(Quit* quit, int code, const Effects& fx);

void exit_requested(const framework::AppHandle& app, std::optional<int> code, const std::function<void()>& prevent);
void quit_ready(const framework::AppHandle& app);

// The framework's default menu with its stock Quit item replaced by "app-quit".
framework::Menu build_menu(framework::Menu menu, const std::string& product_name);
framework::Result<void> set_menu(const framework::AppHandle& app);

}  // namespace quit
