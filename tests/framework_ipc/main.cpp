// A real WebKitGTK page talking to a framework app over the command channel: JSON and raw bodies,
// headers, refusals by the permission table (also of a frame of another origin), the opener's path
// scope, unknown commands and a native event reaching the page.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>
#include <unistd.h>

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

namespace fs = std::filesystem;

// A home of the test's own: Downloads with a link deep into itself, a file outside Downloads, and
// a default application for text files that only writes down the path it was asked to open.
struct Home {
    fs::path root, downloads, opened;
};

Home make_home() {
    char pattern[] = "/tmp/korvane-ipc-home-XXXXXX";
    Home home{::mkdtemp(pattern), {}, {}};
    home.downloads = home.root / "Downloads";
    home.opened = home.root / "opened";
    auto write = [](const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    };
    ::setenv("HOME", home.root.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.root / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home.root / ".local/share").c_str(), 1);
    write(home.root / ".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
    fs::create_directories(home.downloads / "d1/d2/d3/d4/d5/d6");
    fs::create_directory_symlink(home.downloads / "d1/d2/d3/d4/d5/d6", home.downloads / "deep");
    write(home.downloads / "fatura.txt", "fatura");
    write(home.root / "secret.txt", "secret");
    auto opener = home.root / "opener.sh";
    write(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + home.opened.string() + "'\n");
    fs::permissions(opener, fs::perms::owner_all);
    write(home.root / ".local/share/applications/korvane-test-opener.desktop",
          "[Desktop Entry]\nType=Application\nName=Opener\nExec=" + opener.string() +
              " %f\nMimeType=text/plain;\nNoDisplay=true\n");
    write(home.root / ".config/mimeapps.list", "[Default Applications]\ntext/plain=korvane-test-opener.desktop\n");
    return home;
}

Home home;

std::vector<std::string> opened_paths() {
    std::vector<std::string> lines;
    std::ifstream in(home.opened);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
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
                                      "no_such_command", "from_frame",  "paths",  "opener/open_path"};
    context.permissions.scopes["opener/open_path"] = {{{framework::ScopeEntry::Kind::Path, "$DOWNLOAD/*"}}, {}};
    context.assets = korvane_context::embedded_assets();
    return context;
}

}  // namespace

int main(int argc, char** argv) {
    home = make_home();
    framework::log::set_sink([](framework::log::Level level, std::string_view, std::string_view message) {
        if (level == framework::log::Level::warn) refusals.emplace_back(message);
    });
    framework::Builder builder;
    builder.facility(framework::Facility::Opener);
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
        if (name == "paths") {
            // Checked as inside Downloads (the link is followed before ".."), named outside it as text.
            inv.resolve(framework::Json{{"through_link", (home.downloads / "deep/../../secret.txt").string()},
                                        {"saved", (home.downloads / "fatura.txt").string()}});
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
            check(r["saved"]["status"] == 200, "a saved file in Downloads is opened", r["saved"]);
            check(r["through_link"]["status"] != 200, "a path through a link is not opened", r["through_link"]);
            // The application is started apart from the call: wait until it wrote the saved file down.
            for (int i = 0; i < 100 && opened_paths().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            check(opened_paths() == std::vector<std::string>{(home.downloads / "fatura.txt").string()},
                  "only the checked path reached the application", framework::Json(opened_paths()));
            check(!frame_command_ran, "a data: frame cannot run a command granted to the page", r["frame"]);
            check(std::find(refusals.begin(), refusals.end(), "refused from_frame from main at null") != refusals.end(),
                  "the frame's call was refused for the origin null", framework::Json(refusals));
            std::error_code ignored;
            fs::remove_all(home.root, ignored);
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
