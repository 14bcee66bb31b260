#include "lib/run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "background/background.hpp"
#include "context/context.hpp"
#include "framework/log.hpp"
#include "lib/mcp_view.hpp"
#include "lib/process_args.hpp"
#include "lib/router.hpp"
#include "quit/quit.hpp"

namespace korvane_lib {
namespace {

using framework::AppHandle;

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// The context is large static data; it is built on a thread with a stack of its own.
framework::Context build_context() {
    struct Job {
        framework::Context context;
        bool ok = false;
    } job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kContextStack);
    pthread_t thread;
    auto body = +[](void* p) -> void* {
        auto* job = static_cast<Job*>(p);
        try {
            job->context = korvane_context::build();
            job->ok = true;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "could not build the application context: %s\n", e.what());
        }
        return nullptr;
    };
    if (pthread_create(&thread, &attr, body, &job) != 0) {
        std::fprintf(stderr, "could not start the context thread\n");
        std::abort();
    }
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    if (!job.ok) std::exit(101);
    return std::move(job.context);
}

framework::Result<void> setup(const AppHandle& app) {
    auto args = background::parse_args(process_args());
    auto flags = std::make_shared<background::Background>();
    flags->background = args.background;
    flags->for_mcp = args.for_mcp && args.background;
    app.manage(flags);
    app.manage(std::make_shared<quit::Quit>());

    if (auto menu = quit::set_menu(app); !menu) return menu;
    auto data_dir = app.app_data_dir();
    if (!data_dir) return framework::fail(data_dir.error());

    auto& autostart = app.autostart();
    if (auto on = autostart.is_enabled(); on && *on) {
        if (auto renewed = autostart.enable(); !renewed)
            framework::log::error("korvane::lib", "could not renew launch at login: " + renewed.error());
    }

    if (args.background) (void)app.set_activation_policy(framework::ActivationPolicy::Accessory);
    else background::show_window(app, std::nullopt);
    return {};
}

void on_page_load(const framework::Window&, const framework::PageLoad&) {}

void on_run_event(const AppHandle& app, framework::RunEvent& event) {
    switch (event.kind) {
        case framework::RunEventKind::Exit:
            break;
        case framework::RunEventKind::ExitRequested:
            quit::exit_requested(app, event.code, event.prevent);
            break;
        case framework::RunEventKind::Ready:
            background::settings_changed(app, mcp_switches(app));
            break;
        case framework::RunEventKind::Reopen:
            background::show_window(app, std::nullopt);
            break;
    }
}

}  // namespace

void run() {
    framework::Builder builder;
    builder.facility(framework::Facility::Http)
        .facility(framework::Facility::Opener)
        .facility(framework::Facility::Process)
        .facility(framework::Facility::Autostart)
        .setup(setup)
        .on_page_load(on_page_load)
        .invoke_handler(route);
    auto context = build_context();
    auto args = process_args();
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto app = builder.build(std::move(context), static_cast<int>(args.size()), argv.data());
    if (!app) {
        std::cerr << "error while building the application: " << app.error() << std::endl;
        std::exit(101);
    }
    app->run(on_run_event);
}

}  // namespace korvane_lib
