// The real Korvane binary under the test display: start modes, single instance and quitting.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "support/process.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::Child;
using testing_support::eventually;

const std::string kKorvane = std::string(KORVANE_BUILD_DIR) + "/bin/Korvane";

class KorvaneApp : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/korvane-gui-XXXXXX";
        home_ = mkdtemp(tmpl);
        bus_ = std::make_unique<testing_support::PrivateBus>();
    }
    void TearDown() override {
        children_.clear();
        bus_.reset();
        fs::remove_all(home_);
    }

    std::map<std::string, std::string> env() const {
        return {{"HOME", home_},
                {"XDG_DATA_HOME", home_ + "/.local/share"},
                {"XDG_CONFIG_HOME", home_ + "/.config"},
                {"XDG_CACHE_HOME", home_ + "/.cache"},
                {"DBUS_SESSION_BUS_ADDRESS", bus_->address()},
                {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
                {"NO_AT_BRIDGE", "1"},
                // The web process would otherwise wait on the accessibility registry under load.
                {"WEBKIT_A11Y_BUS_ADDRESS", "unix:path=/nonexistent/korvane-a11y"},
                {"GDK_BACKEND", "x11"}};
    }

    Child& start(std::vector<std::string> args) {
        args.insert(args.begin(), kKorvane);
        children_.push_back(std::make_unique<Child>(args, env()));
        return *children_.back();
    }

    static bool window_shown(const Child& child) {
        auto out = testing_support::run_capture("xdotool search --onlyvisible --pid " + std::to_string(child.pid()) +
                                                " 2>/dev/null");
        return !out.empty();
    }

    void store_mcp_settings(bool enabled, bool show_in_menu_bar) {
        fs::path dir = home_ + "/.local/share/com.melvot.korvane";
        fs::create_directories(dir);
        std::ofstream(dir / "mcp.json") << R"({"token":")" << std::string(64, 'a') << R"(","port":null,"settings":{)"
                                        << R"("enabled":)" << (enabled ? "true" : "false")
                                        << R"(,"allowActions":false,"port":41234,"showInMenuBar":)"
                                        << (show_in_menu_bar ? "true" : "false") << "}}";
    }

    std::string home_;
    std::unique_ptr<testing_support::PrivateBus> bus_;
    std::vector<std::unique_ptr<Child>> children_;
};

TEST_F(KorvaneApp, NormalStartShowsTheMainWindow) {
    auto& app = start({});
    EXPECT_TRUE(eventually([&] { return window_shown(app); }, 30s));
    EXPECT_TRUE(app.running());
}

TEST_F(KorvaneApp, BackgroundStartShowsNoWindowAndKeepsRunning) {
    auto& app = start({"--background"});
    // The page loads in the hidden window meanwhile; nothing may appear.
    EXPECT_FALSE(eventually([&] { return window_shown(app); }, 4s));
    EXPECT_TRUE(app.running());
}

TEST_F(KorvaneApp, StartedForMcpQuitsAtReadyOnlyWhenStoredSettingsTurnMcpOff) {
    struct Case {
        const char* name;
        std::optional<bool> enabled;  // none: no settings stored yet
        std::vector<std::string> args;
        bool quits;
    } cases[] = {
        {"MCP off, started for MCP", false, {"--background", "--for-mcp"}, true},
        {"MCP off, flags in the other order", false, {"--for-mcp", "--background"}, true},
        // Stays through Ready; the page then gives the native side its own settings (MCP off on a
        // fresh profile), and those turn it off: see below.
        {"no settings stored yet", std::nullopt, {"--background", "--for-mcp"}, true},
        {"MCP on", true, {"--background", "--for-mcp"}, false},
        {"MCP off, hidden but icon shown", false, {"--background"}, false},
    };
    for (const auto& c : cases) {
        fs::remove_all(home_ + "/.local/share/com.melvot.korvane");
        if (c.enabled) store_mcp_settings(*c.enabled, true);
        auto& app = start(c.args);
        if (c.quits) {
            EXPECT_EQ(app.wait_for(30s), std::optional<int>(0)) << c.name;
            if (!c.enabled) {
                // It quit on the settings the page pushed, not at Ready, where there were none.
                std::ifstream in(home_ + "/.local/share/com.melvot.korvane/mcp.json");
                std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                std::erase(text, ' ');
                EXPECT_NE(text.find(R"("enabled":false)"), std::string::npos) << c.name << ": " << text;
            }
        } else {
            EXPECT_FALSE(app.wait_for(4s).has_value()) << c.name;
            app.kill_now();
        }
        EXPECT_FALSE(window_shown(app)) << c.name;
    }
}

TEST_F(KorvaneApp, ACrashedPageIsLoadedAgainInANewWebProcess) {
    auto& app = start({});
    ASSERT_TRUE(eventually([&] { return window_shown(app); }, 30s));
    auto web_process = [&] {
        auto out = testing_support::run_capture("pgrep -P " + std::to_string(app.pid()) + " -f WebKitWebProcess");
        return out.substr(0, out.find('\n'));
    };
    std::string first;
    ASSERT_TRUE(eventually([&] { return !(first = web_process()).empty(); }, 30s));
    // A web process killed while WebKit is still handshaking with it takes the whole program down
    // inside WebKit (readPIDFromPeer); the crash this test is about happens to a running page.
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(::kill(std::stoi(first), SIGKILL), 0);
    EXPECT_TRUE(eventually([&] { auto now = web_process(); return !now.empty() && now != first; }, 30s));
    EXPECT_TRUE(app.running());
    EXPECT_TRUE(window_shown(app));
}

TEST_F(KorvaneApp, SecondStartRaisesTheFirstAndExits) {
    auto& first = start({"--background"});
    ASSERT_FALSE(eventually([&] { return window_shown(first); }, 3s));
    auto& second = start({});
    EXPECT_EQ(second.wait_for(30s), std::optional<int>(0));
    EXPECT_TRUE(eventually([&] { return window_shown(first); }, 30s));
    EXPECT_TRUE(first.running());
}

TEST_F(KorvaneApp, QuitFromTheMenuShortcutEndsThroughTheHandshake) {
    auto& app = start({});
    ASSERT_TRUE(eventually([&] { return window_shown(app); }, 30s));
    auto ids = testing_support::run_capture("xdotool search --onlyvisible --pid " + std::to_string(app.pid()));
    std::string window = ids.substr(0, ids.find('\n'));
    // Ctrl+Q reaches the application's accelerator; the page answers "app:quit" with quit_ready.
    EXPECT_TRUE(eventually(
        [&] {
            testing_support::run_capture("xdotool windowfocus --sync " + window + " key --window " + window + " ctrl+q 2>/dev/null");
            return app.wait_for(1500ms).has_value();
        },
        20s, 0ms));
    EXPECT_EQ(app.wait_for(5s), std::optional<int>(0));
}

}  // namespace
