/*
 * Starts the desktop application and wires its parts to the framework. Control runs from run(),
 * which builds the context and the app, into setup(), then to the page-load and run-event
 * callbacks. Those meet setup() through state registered on the app handle: the MCP state is
 * shared by the tray's callbacks, the page-load hook and the exit and ready events. A failure
 * while building ends the process with code 101, and a failing step of setup() is returned to the
 * framework.
 */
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
#include "mcp/state.hpp"
#include "quit/quit.hpp"
#include "secrets/vault.hpp"
#include "tray/tray.hpp"
#include "framework/updater.hpp"

namespace korvane_lib {
namespace {

using framework::AppHandle;

// Comes to 8,388,608 bytes, set explicitly so that the platform's default thread stack size does
// not matter.
constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// The context is large static data; it is built on a thread with a stack of its own.
framework::Context build_context() {
    // The thread writes into this local object through a raw pointer, so the function must not
    // return or read it before the join.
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
        // An exception leaving a thread's body would terminate the process without the message;
        // here it leaves ok false, which becomes exit code 101 after the join.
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
    // The move is spelled out because a member of a local object is not moved implicitly on
    // return.
    return std::move(job.context);
}

// Each piece of state is registered before the menu, tray or window that may look it up is made,
// so keep that order when adding a step. The first failing step that returns its error ends the
// set-up; the steps after it do not run.
framework::Result<void> setup(const AppHandle& app) {
    app.manage(std::make_shared<secrets::VaultStore>());
    auto args = background::parse_args(process_args());
    auto flags = std::make_shared<background::Background>();
    flags->background = args.background;
    // Counts only together with a background start: for_mcp without background is stored as false.
    flags->for_mcp = args.for_mcp && args.background;
    app.manage(flags);
    app.manage(std::make_shared<quit::Quit>());

    if (auto menu = quit::set_menu(app); !menu) return menu;
    auto data_dir = app.app_data_dir();
    if (!data_dir) return framework::fail(data_dir.error());

    // The callbacks hold their own copy of the app handle, because they outlive this call inside
    // the MCP state.
    mcp::Shell shell{
        [app](const std::string& event, const framework::Json& payload) { return app.emit(event, payload); },
        [app] { tray::refresh(app); },
        [app](const mcp::Settings& s) {
            background::settings_changed(app, background::McpSwitches{s.enabled, s.show_in_menu_bar});
        },
    };
    auto state = std::make_shared<mcp::McpState>(*data_dir, app.runtime().executor(), std::move(shell));
    app.manage(state);

    tray::Mcp mcp;
    // Both tray callbacks share ownership of the MCP state. When the settings cannot be read, the
    // view leaves them empty and still reports the run state.
    mcp.view = [state]() -> std::optional<tray::McpView> {
        tray::McpView view;
        if (auto s = state->settings())
            view.settings = tray::Settings{s->enabled, s->allow_actions, s->port, s->show_in_menu_bar};
        auto run = state->run_state();
        view.run_state = tray::RunState{run.port, run.failed};
        return view;
    };
    mcp.apply_settings = [state](const tray::Settings& s) {
        return mcp::apply_settings(*state, mcp::Settings{s.enabled, s.allow_actions, s.port, s.show_in_menu_bar});
    };
    if (auto icon = tray::create(app, std::move(mcp)); !icon) return icon;

    auto& autostart = app.autostart();
    // Launch at login is enabled again only where it is already on, so a user's choice to have it
    // off is kept. A failed renewal is logged and start-up goes on.
    if (auto on = autostart.is_enabled(); on && *on) {
        if (auto renewed = autostart.enable(); !renewed)
            framework::log::error("korvane::lib", "could not renew launch at login: " + renewed.error());
    }

    if (args.background) (void)app.set_activation_policy(framework::ActivationPolicy::Accessory);
    else background::show_window(app, std::nullopt);

    if (auto updater = framework::updater::register_updater(app); !updater) return updater;
    return {};
}

// A page that starts loading is a new web UI: it is not ready for tool calls, and no call waiting
// for the page it replaced can be answered any more.
void on_page_load(const AppHandle& app, const framework::Window&, const framework::PageLoad& load) {
    if (load.phase != framework::PageLoadPhase::Started) return;
    if (auto* state = app.try_state<mcp::McpState>()) state->page_loading();
}

// Exit looks the MCP state up with try_state because the app can end without one having been
// registered; Ready requires it.
void on_run_event(const AppHandle& app, framework::RunEvent& event) {
    switch (event.kind) {
        case framework::RunEventKind::Exit:
            if (auto* state = app.try_state<mcp::McpState>()) state->forget_port();
            break;
        case framework::RunEventKind::ExitRequested:
            quit::exit_requested(app, event.code, event.prevent);
            break;
        case framework::RunEventKind::Ready: {
            // A missing MCP state here is a defect of start-up.
            auto& state = app.state<mcp::McpState>();
            background::settings_changed(app, mcp_switches(app));
            // Detached, so the event loop does not wait for the early start and its outcome is not
            // seen here.
            framework::asio::co_spawn(app.runtime().executor(), mcp::start_early(state), framework::asio::detached);
            break;
        }
        case framework::RunEventKind::Reopen:
            background::show_window(app, std::nullopt);
            break;
    }
}

}  // namespace

void run() {
    mcp::server::raise_descriptor_limit();
    framework::Builder builder;
    builder.facility(framework::Facility::Http)
        .facility(framework::Facility::Opener)
        .facility(framework::Facility::Process)
        .facility(framework::Facility::Autostart)
        .facility(framework::Facility::Updater)
        .setup(setup)
        .on_page_load(on_page_load)
        .invoke_handler(route);
    auto context = build_context();
    auto args = process_args();
    // The pointers borrow the buffers of args, which must stay unchanged while argv is in use. The
    // closing null is not counted: two arguments give three pointers and a count of 2.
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
