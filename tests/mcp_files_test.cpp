/*
 * Exercises the state kept in mcp.json (token, port and settings) from the plain file functions up
 * to the state object that announces setting changes. Most checks run in a fresh temporary
 * directory, plant a file there or let a function create it, and then compare the bytes, mode or
 * modification time left on disk. The exact text matters twice: it fixes the written layout, and a
 * compact input that is still compact afterwards proves that nothing was rewritten. The fixture
 * adds recorders for the event, menu and quit callbacks, so a test can tell which effects followed
 * a write. A few checks on text repair and the bridge path close the set.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <functional>

#include "mcp/files.hpp"
#include "mcp/state.hpp"
#include "mcp/text.hpp"
#include "mcp_support.hpp"

namespace {

using framework::Json;
using mcp::files::Settings;
using mcp_test::TempDir;

// Tells a newly made token, 64 lowercase hex digits, from one that was kept. An uppercase digit
// fails too.
bool lowercase_hex64(const std::string& t) {
    if (t.size() != 64) return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

TEST(McpFiles, WritesTheExactLayout) {
    TempDir dir;
    // The port in use and the port in the settings are separate values, so they differ here (41235
    // and 41234) to show up a mix-up.
    mcp::files::State state{"abc", 41235, Settings{true, false, 41234, true}};
    ASSERT_TRUE(mcp::files::write_state(dir.path, state).ok());
    EXPECT_EQ(dir.read(),
              "{\n  \"token\": \"abc\",\n  \"port\": 41235,\n  \"settings\": {\n    \"enabled\": true,\n"
              "    \"allowActions\": false,\n    \"port\": 41234,\n    \"showInMenuBar\": true\n  }\n}");
    struct stat st;
    ASSERT_EQ(::stat((dir.path / "mcp.json").c_str(), &st), 0);
    // The mask leaves only the permission bits; st_mode also holds the file type.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // An absent port is written as null, but absent settings leave out their key altogether.
    ASSERT_TRUE(mcp::files::write_state(dir.path, mcp::files::State{"", std::nullopt, std::nullopt}).ok());
    EXPECT_EQ(dir.read(), "{\n  \"token\": \"\",\n  \"port\": null\n}");
}

// A field that is absent gives its empty value, while an empty settings object still counts as
// settings. 70000 does not fit a 16-bit port and is dropped, not wrapped to 4464. A repeated token
// key yields neither "a" nor "b".
TEST(McpFiles, ReadsPartialBrokenAndForeignFilesAsWellAsTheyCan) {
    struct Case {
        const char* text;
        std::string token;
        std::optional<std::uint16_t> port;
        bool has_settings;
    } cases[] = {
        {"{\"token\":\"t\",\"port\":5,\"settings\":{}}", "t", 5, true},
        {"{\"settings\":{\"enabled\":true}}", "", std::nullopt, true},
        {"{\"token\":\"t\"}", "t", std::nullopt, false},
        {"not json", "", std::nullopt, false},
        {"{\"token\":5}", "", std::nullopt, false},
        {"{\"port\":70000}", "", std::nullopt, false},
        {"{\"settings\":{\"port\":-1}}", "", std::nullopt, false},
        {"{\"settings\":{\"enabled\":\"yes\"}}", "", std::nullopt, false},
        {"{\"token\":\"a\",\"token\":\"b\"}", "", std::nullopt, false},
        {"[]", "", std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto state = mcp::files::parse_state(c.text);
        EXPECT_EQ(state.token, c.token) << c.text;
        EXPECT_EQ(state.port, c.port) << c.text;
        EXPECT_EQ(state.settings.has_value(), c.has_settings) << c.text;
    }
}

TEST(McpFiles, ReadErrorsOtherThanMissingAreReported) {
    TempDir dir;
    EXPECT_TRUE(mcp::files::read_state(dir.path).ok());  // missing: empty
    // The byte 0xff cannot occur in UTF-8, so the file exists but its text is unreadable.
    // ensure_token has to fail here rather than store a new token over content it could not read.
    dir.write(std::string("{\"token\":\"\xff\"}"));
    auto state = mcp::files::read_state(dir.path);
    EXPECT_FALSE(state.ok());
    EXPECT_FALSE(mcp::files::read_settings(dir.path).has_value());
    EXPECT_FALSE(mcp::files::ensure_token(dir.path).ok());
    EXPECT_EQ(dir.read(), std::string("{\"token\":\"\xff\"}"));  // untouched
}

TEST(McpFiles, TokenIsCreatedOnceAndShortTokensAreReplaced) {
    TempDir dir;
    auto first = mcp::files::ensure_token(dir.path);
    ASSERT_TRUE(first.ok());
    EXPECT_TRUE(lowercase_hex64(*first));
    // The file did not exist before, so ensure_token has created it with a null port and no
    // settings.
    EXPECT_EQ(dir.read(), "{\n  \"token\": \"" + *first + "\",\n  \"port\": null\n}");
    EXPECT_EQ(*mcp::files::ensure_token(dir.path), *first);

    // Exactly 32 characters is the shortest token kept. The letter k is no hex digit, so the
    // length decides and not the alphabet.
    std::string kept(32, 'k');
    dir.write("{\"token\":\"" + kept + "\",\"port\":7}");
    EXPECT_EQ(*mcp::files::ensure_token(dir.path), kept);

    // One character short of the limit, so the token is replaced. The rewrite carries over the
    // known fields, port 7 and the settings, and loses the unknown key.
    dir.write("{\"token\":\"" + std::string(31, 'k') + "\",\"port\":7,\"settings\":{\"enabled\":true},\"extra\":1}");
    auto replaced = mcp::files::ensure_token(dir.path);
    ASSERT_TRUE(replaced.ok());
    EXPECT_TRUE(lowercase_hex64(*replaced));
    auto text = dir.read();
    EXPECT_EQ(text.find("extra"), std::string::npos);
    auto state = mcp::files::parse_state(text);
    EXPECT_EQ(state.port, 7);
    ASSERT_TRUE(state.settings);
    EXPECT_TRUE(state.settings->enabled);
}

TEST(McpFiles, PortChangesWriteOnlyWhenSomethingChanges) {
    TempDir dir;
    // This compact text differs from the indented layout the writer produces, so even a rewrite of
    // the same values would show in the comparison below.
    dir.write("{\"token\":\"t\",\"port\":41235}");
    auto mtime = [&] { return std::filesystem::last_write_time(dir.path / "mcp.json"); };
    auto before = mtime();
    ASSERT_TRUE(mcp::files::set_port(dir.path, 41235).ok());
    // clear_port clears the stored port only if it equals the one passed. 41236 is not 41235, so a
    // server that stops cannot wipe the port another one has stored.
    ASSERT_TRUE(mcp::files::clear_port(dir.path, 41236).ok());
    EXPECT_EQ(dir.read(), "{\"token\":\"t\",\"port\":41235}");
    EXPECT_EQ(mtime(), before);
    ASSERT_TRUE(mcp::files::clear_port(dir.path, 41235).ok());
    EXPECT_EQ(dir.read(), "{\n  \"token\": \"t\",\n  \"port\": null\n}");
    ASSERT_TRUE(mcp::files::set_port(dir.path, 5000).ok());
    EXPECT_EQ(mcp::files::parse_state(dir.read()).port, 5000);
}

// Uses lstat, so a link would report its own mode and not its target's. The zeroed struct makes a
// failed call return 0, which cannot pass for 0600.
mode_t mode_of(const std::filesystem::path& p) {
    struct stat st{};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// The token must not stay readable to others just because this operation had nothing to write.
TEST(McpFiles, AWiderFileIsMadePrivateEvenWhenNothingElseChanges) {
    // Chosen so that no operation below has anything to change: the token is long enough to keep,
    // the port is the one set again, and the empty settings decode to the defaults in Settings{}.
    const std::string text = "{\"token\":\"" + std::string(64, 'a') + "\",\"port\":41235,\"settings\":{}}";
    const struct {
        const char* what;
        std::function<bool(const std::filesystem::path&)> run;
    } cases[] = {
        {"set_port with the stored port", [](auto& d) { return mcp::files::set_port(d, 41235).ok(); }},
        {"clear_port with another port", [](auto& d) { return mcp::files::clear_port(d, 41236).ok(); }},
        {"ensure_token with a kept token", [](auto& d) { return mcp::files::ensure_token(d).ok(); }},
        {"write_settings with equal settings", [](auto& d) { return mcp::files::write_settings(d, Settings{}).ok(); }},
        {"read_settings", [](auto& d) { return mcp::files::read_settings(d).has_value(); }},
    };
    // Five operations times four modes. 0700 gives others nothing, yet it must also end as exactly
    // 0600.
    for (const auto& c : cases)
        for (mode_t wide : {0644, 0666, 0604, 0700}) {
            TempDir dir;
            dir.write(text);
            ::chmod((dir.path / "mcp.json").c_str(), wide);
            EXPECT_TRUE(c.run(dir.path)) << c.what;
            EXPECT_EQ(mode_of(dir.path / "mcp.json"), 0600u) << c.what << " from " << std::oct << wide;
            // Unchanged text shows that only the mode was corrected and the content was not
            // written again.
            EXPECT_EQ(dir.read(), text) << c.what;
        }
}

// Runs op in a child process, so that an open that blocks (on a FIFO) fails the test instead of
// hanging it. The child's exit code is op's result.
std::optional<bool> in_child(const std::function<bool()>& op) {
    pid_t child = ::fork();
    // _exit ends the child without running exit handlers or static destructors, which belong to
    // the parent's test run.
    if (child == 0) ::_exit(op() ? 0 : 1);
    // 500 polls of 10 ms give the child about five seconds.
    for (int i = 0; i < 500; ++i) {
        int status = 0;
        // A child killed by a signal counts as false, the same as an operation that failed.
        if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // An empty result means the child did not end in time, which the caller reports as a blocked
    // write.
    return std::nullopt;
}

// Whatever another local user or program plants beside mcp.json (a link to a file of the user's,
// a FIFO) is never written through and never blocks the write; the file still gets its state.
TEST(McpFiles, NothingPlantedBesideTheFileIsWrittenThroughOrBlocks) {
    // The two names differ in outcome. Something planted at mcp.json.tmp does not hinder the
    // write, but a lock file that is a link or a FIFO makes the write fail.
    const struct {
        const char* what;
        const char* name;
        bool fifo;
        bool write_succeeds;
    } cases[] = {
        {"a link as the old temporary", "mcp.json.tmp", false, true},
        {"a FIFO as the old temporary", "mcp.json.tmp", true, true},
        {"a link as the lock file", "mcp.json.lock", false, false},
        {"a FIFO as the lock file", "mcp.json.lock", true, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto victim = dir.path / "victim";
        std::ofstream(victim) << "the user's own file";
        dir.write("{\"token\":\"t\",\"port\":null}");
        // Opening a FIFO normally waits for the other end, and nobody opens it here, so a plain
        // open would hang.
        if (c.fifo) ASSERT_EQ(::mkfifo((dir.path / c.name).c_str(), 0600), 0);
        else std::filesystem::create_symlink(victim, dir.path / c.name);

        auto written = in_child([&] { return mcp::files::set_port(dir.path, 41240).ok(); });
        ASSERT_TRUE(written.has_value()) << c.what << ": the write blocked";
        EXPECT_EQ(*written, c.write_succeeds) << c.what;
        EXPECT_EQ(dir.read("victim"), "the user's own file") << c.what;
        // After a refused write the port must still be the null stored at the start.
        EXPECT_EQ(mcp::files::parse_state(dir.read()).port, c.write_succeeds ? std::optional<std::uint16_t>(41240)
                                                                                : std::nullopt)
            << c.what;
        // The planted entry must still be there as it was, neither removed nor replaced by a
        // regular file.
        EXPECT_TRUE(std::filesystem::is_symlink(dir.path / c.name) || std::filesystem::is_fifo(dir.path / c.name))
            << c.what;
        // The prefix ends in a dot, so it matches temporaries with a further suffix but not the
        // planted mcp.json.tmp itself.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path))
            EXPECT_EQ(entry.path().filename().string().rfind("mcp.json.tmp.", 0), std::string::npos)
                << c.what << ": a temporary was left behind";
    }
}

// Two servers started together on one data directory (a second session, an automation run) both
// come up, and the token in mcp.json is the one each of them serves.
TEST(McpFiles, TwoProcessesStartingTogetherAgreeOnTheStoredToken) {
    // The outcome depends on timing, so the start is repeated; one round could miss a clash.
    for (int round = 0; round < 30; ++round) {
        TempDir dir;
        auto first = mcp_test::free_port();
        // Both get the same port to start with, so they compete for it as well as for the file.
        mcp_test::Harness a(dir.path / "state", first), b(dir.path / "state", first);
        auto pa = a.port(), pb = b.port();
        ASSERT_TRUE(pa && pb) << "round " << round << ": a server did not start";
        auto stored = mcp::files::parse_state(dir.read("state/mcp.json"));
        // Either server may have written its port last, so both values are accepted.
        EXPECT_TRUE(stored.port == pa || stored.port == pb) << "round " << round;
        for (auto port : {*pa, *pb}) {
            // The token comes from the file, not from the servers, so a 200 from both shows that
            // neither kept a token of its own that was overwritten.
            auto reply = mcp_test::send_once(
                port, mcp_test::raw_request("POST", "/mcp",
                                            {{"Host", "127.0.0.1:" + std::to_string(port)},
                                             {"Authorization", "Bearer " + stored.token},
                                             {"Content-Type", "application/json"}},
                                            R"({"jsonrpc":"2.0","id":1,"method":"ping"})"));
            EXPECT_EQ(reply.status, 200) << "round " << round << ": the server on " << port
                                         << " refused the stored token";
        }
    }
}

// Settings can be saved before a token exists. ensure_token then has to treat the empty token as
// too short and fill it in without losing the settings.
TEST(McpFiles, SettingsWithoutAServerLeaveAnEmptyTokenAndNullPort) {
    TempDir dir;
    ASSERT_TRUE(mcp::files::write_settings(dir.path, Settings{}).ok());
    EXPECT_EQ(dir.read(),
              "{\n  \"token\": \"\",\n  \"port\": null,\n  \"settings\": {\n    \"enabled\": false,\n"
              "    \"allowActions\": false,\n    \"port\": 41234,\n    \"showInMenuBar\": true\n  }\n}");
    auto token = mcp::files::ensure_token(dir.path);
    ASSERT_TRUE(token.ok());
    EXPECT_TRUE(mcp::files::read_settings(dir.path).has_value());
}

TEST(McpFiles, SettingsDecodeWithDefaultsAndRefuseWrongTypes) {
    auto defaults = mcp::files::settings_from_json(Json::object());
    ASSERT_TRUE(defaults.ok());
    EXPECT_EQ(*defaults, (Settings{false, false, 41234, true}));
    EXPECT_EQ(framework::dump(mcp::files::settings_json(*defaults)),
              R"({"enabled":false,"allowActions":false,"port":41234,"showInMenuBar":true})");
    // Each text has one fault: a port out of range, with a fraction or negative, a number for a
    // boolean, null where a value is expected, or an array for the object. Null is not taken as
    // absent, so it gets no default.
    for (const char* bad : {R"({"port":70000})", R"({"port":1.5})", R"({"port":-1})", R"({"enabled":1})",
                            R"({"showInMenuBar":null})", R"([])"})
        EXPECT_FALSE(mcp::files::settings_from_json(Json::parse(bad)).ok()) << bad;
    // 1024 is the lowest port that can be set, and an unknown key is ignored here rather than
    // refused.
    auto other = mcp::files::settings_from_json(Json::parse(R"({"port":1024,"unknown":"x"})"));
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(other->port, 1024);
}

// Builds states on one directory with callbacks that record into the fixture. They capture this,
// so a state must not outlive the fixture. Every state from make() shares the same counters, which
// therefore add up over a whole test.
struct StateFixture : ::testing::Test {
    framework::Runtime rt{2, 1};
    TempDir dir;
    mcp_test::Recorder recorder;
    int refreshes = 0;
    std::vector<Settings> quit_checks;
    mcp::McpState make() {
        return mcp::McpState(dir.path, rt.executor(),
                             mcp::Shell{[this](const std::string& e, const Json& p) -> framework::Result<void> {
                                            std::lock_guard lock(recorder.mutex);
                                            recorder.events.push_back({e, p});
                                            return {};
                                        },
                                        [this] { ++refreshes; }, [this](const Settings& s) { quit_checks.push_back(s); }});
    }
};

TEST_F(StateFixture, SetSettingsChecksThePortThenWritesEmitsRefreshesAndAppliesTheQuitRule) {
    auto state = make();
    EXPECT_TRUE(mcp::mcp_settings(state).is_null());
    // 1023 is one below the limit. The refusal has to come before any effect, hence no file and no
    // menu refresh.
    auto refused = mcp::mcp_set_settings(state, Settings{true, false, 1023, true});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Port 1024 ile 65535 arasında olmalı.");
    EXPECT_FALSE(std::filesystem::exists(dir.path / "mcp.json"));
    EXPECT_EQ(refreshes, 0);

    // Both ends of the range are accepted. These two calls and the apply_settings call below make
    // up the three events, refreshes and quit checks counted later.
    for (std::uint16_t port : {1024, 65535}) ASSERT_TRUE(mcp::mcp_set_settings(state, Settings{true, true, port, false}).ok());
    EXPECT_EQ(framework::dump(mcp::mcp_settings(state)),
              R"({"enabled":true,"allowActions":true,"port":65535,"showInMenuBar":false})");
    // Equal settings: no write, but the event, the menu and the quit rule still follow.
    auto before = std::filesystem::last_write_time(dir.path / "mcp.json");
    ASSERT_TRUE(mcp::apply_settings(state, Settings{true, true, 65535, false}).ok());
    EXPECT_EQ(std::filesystem::last_write_time(dir.path / "mcp.json"), before);
    auto events = recorder.named("mcp:settings");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(framework::dump(events.back().payload),
              R"({"enabled":true,"allowActions":true,"port":65535,"showInMenuBar":false})");
    EXPECT_EQ(refreshes, 3);
    EXPECT_EQ(quit_checks.size(), 3u);

    // A new state reads the stored settings.
    auto again = make();
    ASSERT_TRUE(again.settings());
    EXPECT_EQ(again.settings()->port, 65535);
}

TEST_F(StateFixture, AWriteFailureChangesNothingElse) {
    auto state = make();
    // Clears away a lock file that may already exist, because a directory cannot be created over a
    // regular file.
    std::filesystem::remove(dir.path / "mcp.json.lock");
    std::filesystem::create_directories(dir.path / "mcp.json.lock");  // the file cannot be locked
    auto result = mcp::apply_settings(state, Settings{});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().rfind("FileStore: ", 0), 0u);
    // The settings in memory must not run ahead of the file, so they stay empty when the write
    // fails.
    EXPECT_FALSE(state.settings().has_value());
    EXPECT_TRUE(recorder.named("mcp:settings").empty());
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(quit_checks.empty());
}

TEST(McpText, LossyUtf8ReplacesOnlyBrokenBytes) {
    // 0xff is invalid anywhere, and 0xc3 at the end is a lead byte without its continuation. Each
    // becomes U+FFFD (EF BF BD), while the valid two-byte ç between them is left alone.
    EXPECT_EQ(mcp::text::lossy_utf8("a\xffçb\xc3"), "a\xEF\xBF\xBDçb\xEF\xBF\xBD");
    EXPECT_EQ(mcp::text::lossy_utf8("/opt/Korvane’/korvane-mcp"), "/opt/Korvane’/korvane-mcp");
}

TEST(McpBridgePath, LiesBesideTheExecutable) {
    EXPECT_EQ(mcp::bridge_path(std::filesystem::path("/opt/korvane/korvane")), "/opt/korvane/korvane-mcp");
    // Without a known executable, or with a bare name that has no directory, the result is the
    // bare bridge name.
    EXPECT_EQ(mcp::bridge_path(std::nullopt), "korvane-mcp");
    EXPECT_EQ(mcp::bridge_path(std::filesystem::path("korvane")), "korvane-mcp");
    // A null server gives the status of a stopped one: not running and with a null port.
    auto status = mcp::status_json(mcp::status_of(nullptr));
    EXPECT_EQ(status["running"], false);
    EXPECT_TRUE(status["port"].is_null());
    EXPECT_EQ(status["bridgeFound"], false);
    EXPECT_EQ(status["bridgePath"], mcp::bridge_path().string());
    std::vector<std::string> keys;
    for (auto& [k, v] : status.items()) keys.push_back(k);
    // Compares the order as well as the names, so the keys must come out in this order and not
    // sorted.
    EXPECT_EQ(keys, (std::vector<std::string>{"running", "port", "bridgePath", "bridgeFound", "clients"}));
}

}  // namespace
