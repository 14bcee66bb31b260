// A real WebKitGTK page talking to a framework app over the command channel: JSON and raw bodies,
// headers, refusals by the permission table (also of a frame of another origin), unknown commands
// and a native event reaching the page.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "context/embedded_assets.hpp"
#include "framework/app.hpp"
#include "framework/log.hpp"

namespace {

int failures = 0;
bool frame_command_ran = false;
std::vector<std::string> refusals;

// Parameters, not lambda captures: a coroutine outlives the lambda object that started it.
framework::awaitable<void> answer_later(framework::Invocation inv, framework::Bytes bytes) {
    inv.resolve_bytes(std::move(bytes));
    co_return;
}

void check(bool ok, const std::string& what, const framework::Json& seen) {
    if (ok) return;
    ++failures;
    std::cerr << "FAILED: " << what << " — got " << seen.dump() << std::endl;
}

framework::Context test_context() {
    framework::Context context;
    context.identity = {"KorvaneIpcTest", "0.1.0", "com.melvot.korvane.ipctest", ""};
    framework::WindowConfig window;
    window.label = "main";
    window.url = "index.html";
    window.title = "ipc";
    window.visible = false;
    context.windows = {window};
    context.csp = {{"default-src", "'self'"}, {"connect-src", "'self' ipc: ipc://localhost"},
                   {"script-src", "'self'"}, {"frame-src", "'self' data:"}};
    context.permissions.window = "main";
    context.permissions.operations = {"echo",         "echo_text",       "ready", "report", "event/listen",
                                      "no_such_command", "from_frame"};
    context.assets = korvane_context::embedded_assets();
    return context;
}

}  // namespace

int main(int argc, char** argv) {
    framework::log::set_sink([](framework::log::Level level, std::string_view, std::string_view message) {
        if (level == framework::log::Level::warn) refusals.emplace_back(message);
    });
    framework::Builder builder;
    builder.invoke_handler([](const framework::AppHandle& app, framework::Invocation inv) {
        const auto& name = inv.command();
        if (name == "echo") {
            if (inv.is_json()) {
                inv.resolve(inv.json());
            } else {
                auto bytes = inv.body();
                bytes.push_back(static_cast<std::uint8_t>(inv.headers().get("x-file-name").value_or("").size()));
                // Answer from a runtime thread: answers may come from anywhere.
                app.runtime().spawn(answer_later(inv, std::move(bytes)));
            }
            return true;
        }
        if (name == "from_frame") {
            frame_command_ran = true;
            inv.resolve(nullptr);
            return true;
        }
        if (name == "echo_text") {
            inv.resolve(std::string(inv.body().begin(), inv.body().end()));
            return true;
        }
        if (name == "ready") {
            inv.resolve(nullptr);
            (void)app.emit("test:ping", framework::Json{{"route", "/mcp"}, {"quote", "a\"b</script>"}});
            return true;
        }
        if (name == "report") {
            const auto& r = inv.json();
            inv.resolve(nullptr);
            check(!r.contains("error"), "the page ran without an exception", r);
            check(r.value("json", framework::Json())["status"] == 200 &&
                      r["json"]["value"] == framework::Json{{"text", "Çağrı ğüşiöç"}, {"n", 41234}},
                  "JSON round trip", r["json"]);
            check(r["raw"]["status"] == 200 && r["raw"]["value"] == framework::Json::array({1, 2, 3, 250, 8}),
                  "raw round trip with a header", r["raw"]);
            check(r["duplicate"]["status"] == 400, "a body with a duplicate member is refused", r["duplicate"]);
            check(r["refused"]["status"] == 403, "an ungranted command is refused", r["refused"]);
            check(r["unknown"]["status"] == 400 &&
                      r["unknown"]["value"].get<std::string>().find("not found") != std::string::npos,
                  "an unknown command fails with not-found", r["unknown"]);
            check(r["event"] == framework::Json{{"route", "/mcp"}, {"quote", "a\"b</script>"}},
                  "the event payload reached the page intact", r["event"]);
            check(r["desktop"] == true, "the page knows it runs in the app", r["desktop"]);
            // The frame's call reached the channel (it settled) and was refused for the frame's own
            // origin, although its window and the top page would pass.
            check(r["frame"].is_string() && r["frame"].get<std::string>() != "no word from the frame",
                  "the data: frame made its call", r["frame"]);
            check(!frame_command_ran, "a data: frame cannot run a command granted to the page", r["frame"]);
            check(std::find(refusals.begin(), refusals.end(), "refused from_frame from main at null") != refusals.end(),
                  "the frame's call was refused for the origin null", framework::Json(refusals));
            std::fflush(nullptr);
            std::_Exit(failures == 0 ? 0 : 1);
        }
        return false;
    });
    auto app = builder.build(test_context(), argc, argv);
    if (!app) {
        std::cerr << app.error() << std::endl;
        return 2;
    }
    app->run([](const framework::AppHandle&, framework::RunEvent&) {});
}
