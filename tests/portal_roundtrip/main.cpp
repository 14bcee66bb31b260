// A real WebKitGTK page running the web UI's portal client over the native HTTP facility, against
// the portal simulator on loopback over HTTPS (its self-signed certificate trusted as the CA).
//   portal_roundtrip_test <portal origin> <CA file> <file of the expected draft rows (JSON array)>
// The page logs in, lists drafts, logs out and tries the ended session once more; this host judges
// what it reports and exits 0 or 1.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "context/embedded_assets.hpp"
#include "framework/app.hpp"
#include "framework/http.hpp"

namespace {

int failures = 0;

void check(bool ok, const std::string& what, const framework::Json& seen) {
    if (ok) return;
    ++failures;
    std::cerr << "FAILED: " << what << " — got " << seen.dump(-1, ' ', false, framework::Json::error_handler_t::replace)
              << std::endl;
}

const char* const kHttpOps[] = {"fetch", "fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"};

framework::Context test_context(const std::string& portal_origin) {
    framework::Context context;
    context.identity = {"KorvanePortalTest", "0.1.0", "com.melvot.korvane.portaltest", ""};
    framework::WindowConfig window;
    window.label = "main";
    window.url = "index.html";
    window.title = "portal";
    window.visible = false;
    context.windows = {window};
    context.csp = {{"default-src", "'self'"}, {"connect-src", "'self' ipc: ipc://localhost"},
                   {"script-src", "'self'"}};
    context.permissions.window = "main";
    context.permissions.operations = {"config", "report"};
    const framework::Scope portal{{{framework::ScopeEntry::Kind::Url, portal_origin + "/*"}}, {}};
    for (const char* op : kHttpOps) {
        context.permissions.operations.insert(std::string("http/") + op);
        context.permissions.scopes[std::string("http/") + op] = portal;
    }
    context.portal_origin = portal_origin;
    context.assets = korvane_context::embedded_assets();
    return context;
}

framework::Json read_json_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return framework::Json::parse(text.str(), nullptr, false);
}

void judge(const framework::Json& r, const framework::Json& expected_drafts, const std::string& origin) {
    check(!r.contains("error"), "the page ran without an exception", r);
    const auto login = r.value("login", framework::Json::object());
    check(login.value("token", false) == true, "login gave a session token", login);
    // JSESSIONID, the load balancer's cookie and the emptied one: each Set-Cookie on its own.
    check(login.value("cookies", 0) == 3, "every Set-Cookie of the login reached the client", login);
    check(login.value("baseUrl", "") == origin, "the session is the simulator's", login);
    check(r.value("drafts", framework::Json()) == expected_drafts, "the drafts came back as the portal holds them",
          r.value("drafts", framework::Json()));
    check(r.value("logout", false) == true, "logout succeeded", r);
    check(r.value("afterLogout", framework::Json()) == "session-expired", "the ended session is refused as expired",
          r.value("afterLogout", framework::Json()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: portal_roundtrip_test <portal origin> <CA file> <expected drafts file>" << std::endl;
        return 2;
    }
    const std::string origin = argv[1];
    const auto expected_drafts = read_json_file(argv[3]);
    if (!expected_drafts.is_array()) {
        std::cerr << "the expected drafts are not a JSON array: " << argv[3] << std::endl;
        return 2;
    }
    auto context = test_context(origin);

    // The application's own options from the context, with the test certificate as the only CA.
    auto options = framework::http::options_from(context);
    options.ca_file = argv[2];
    auto client = std::make_shared<framework::http::Client>(options);

    framework::Builder builder;
    framework::http::register_commands(
        [&builder](std::string name, framework::FacilityCommand command) {
            builder.facility_command(std::move(name), std::move(command));
        },
        client);
    builder.invoke_handler([origin, expected_drafts](const framework::AppHandle&, framework::Invocation inv) {
        if (inv.command() == "config") {
            inv.resolve(framework::Json{{"baseUrl", origin}, {"userCode", "33333301"}, {"password", "1"},
                                        {"start", "28/02/2025"}, {"end", "09/03/2025"}});
            return true;
        }
        if (inv.command() == "report") {
            const auto r = inv.json();
            inv.resolve(nullptr);
            judge(r, expected_drafts, origin);
            std::fflush(nullptr);
            std::_Exit(failures == 0 ? 0 : 1);
        }
        return false;
    });
    auto app = builder.build(std::move(context), argc, argv);
    if (!app) {
        std::cerr << app.error() << std::endl;
        return 2;
    }
    app->run([](const framework::AppHandle&, framework::RunEvent&) {});
}
