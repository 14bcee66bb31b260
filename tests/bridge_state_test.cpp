/*
 * Checks how the bridge finds the main program and makes sure that the port belongs to the same
 * user before the token goes there. The tests follow that path: reading mcp.json from text and
 * from a file, keeping a reading until the file changes, finding the state directory from the
 * environment, and asking the kernel who listens on a loopback port. Two tests fork a listener
 * under another uid and need root; they show that no connection reaches it, even when a kept
 * reading still names its port. The last test finds the main program beside the bridge's own
 * executable.
 */
#include "discovery.hpp"
#include "listener.hpp"

#include <gtest/gtest.h>

#include "bridge/fake_server.hpp"
#include "bridge/support.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <signal.h>

#include <cstring>
#include <functional>
#include <map>
#include <thread>

namespace {

using bridge_test::TempDir;
namespace fs = std::filesystem;

using namespace std::chrono_literals;
using namespace std::string_view_literals;

struct StateCase {
    // A view with its own length, since two rows hold NUL bytes; the sv suffix keeps what follows
    // them.
    std::string_view text;
    std::optional<std::uint16_t> port;  // the endpoint's port; its token is always "t"
    std::optional<bool> enabled;
};

TEST(BridgeState, ReadsMcpJson) {
    // Endpoint and switch are read independently: a bad port still leaves enabled, and a bad
    // switch still leaves the endpoint. An endpoint needs a string token and an integer port from
    // 0 to 65535. 41234.0 is refused because it is a floating-point number in JSON, and
    // 18446744073709551616 is 2^64, too large for any integer type of the parser. Text that is not
    // one complete JSON object in UTF-8 gives neither value.
    const StateCase cases[] = {
        {R"({"token":"t","port":41234,"settings":{"enabled":true}})", 41234, true},
        {R"({"token":"t","port":41234})", 41234, std::nullopt},
        {R"({"token":"t","port":0})", 0, std::nullopt},
        {R"({"token":"t","port":65535})", 65535, std::nullopt},
        {R"({"token":"t","port":null,"settings":{"enabled":false}})", std::nullopt, false},
        {R"({"token":"t","port":"41234","settings":{"enabled":true}})", std::nullopt, true},
        {R"({"token":"t","port":70000})", std::nullopt, std::nullopt},
        {R"({"token":"t","port":-1})", std::nullopt, std::nullopt},
        {R"({"token":"t","port":41234.5})", std::nullopt, std::nullopt},
        {R"({"token":"t","port":41234.0})", std::nullopt, std::nullopt},
        {R"({"token":"t","port":18446744073709551616})", std::nullopt, std::nullopt},
        {R"({"port":41234,"settings":{"enabled":true}})", std::nullopt, true},
        {R"({"token":7,"port":41234})", std::nullopt, std::nullopt},
        {R"({"token":"t","port":41234,"settings":{"enabled":"yes"}})", 41234, std::nullopt},
        {R"({"token":"t","port":41234,"settings":null})", 41234, std::nullopt},
        {R"({"token":"t","port":1,"port":41234})", 41234, std::nullopt},  // the last occurrence wins
        {R"({"token":"t","port":41234)", std::nullopt, std::nullopt},
        {R"([{"token":"t","port":41234}])", std::nullopt, std::nullopt},
        {"{\"token\":\"t\",\"port\":41234,\"x\":\"\xff\"}", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        // The parser would stop at a NUL byte and take what stands before it.
        {"{\"token\":\"t\",\"port\":41234}\0"sv, std::nullopt, std::nullopt},
        {"{\"token\":\"t\",\"port\":41234}\0{\"port\":1}"sv, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto read = bridge::read_state_text(c.text);
        ASSERT_EQ(read.endpoint.has_value(), c.port.has_value()) << c.text;
        if (read.endpoint) {
            EXPECT_EQ(read.endpoint->port, *c.port) << c.text;
            EXPECT_EQ(read.endpoint->token, "t") << c.text;
        }
        EXPECT_EQ(read.enabled, c.enabled) << c.text;
    }
}

TEST(BridgeState, ReadsTheFileOnlyFromTheStateDirectory) {
    TempDir dir;
    EXPECT_FALSE(bridge::read_state_file(dir.path).endpoint);  // no file yet
    // Without a state directory the result is an empty state, the same as for a missing file, and
    // not an error.
    EXPECT_FALSE(bridge::read_state_file(std::nullopt).endpoint);
    bridge_test::write_file(dir.path / "mcp.json", bridge_test::state_json("41234"));
    auto read = bridge::read_state_file(dir.path);
    ASSERT_TRUE(read.endpoint);
    EXPECT_EQ(read.endpoint->port, 41234);
    EXPECT_EQ(read.endpoint->token, "t0k3n");
    EXPECT_EQ(read.enabled, true);
}

// Truncates the existing file, so the inode stays the same. With a text of equal length only the
// file's times are left to show the change. The ASSERT macros need a void function and leave only
// this one, not the calling test.
void rewrite_in_place(const fs::path& file, const std::string& text) {
    int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

// However mcp.json changes, the next reading sees it, whether the reading before was kept or not:
// a restarted main program is found at once.
TEST(BridgeState, SeesEveryChangeOfTheStateFile) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        std::optional<std::uint16_t> port;
        const char* token;
    };
    // The file starts with port 41234. Port 41235 has as many digits, so in the first two rows the
    // size cannot give the change away.
    const Case cases[] = {
        {"replaced in one step, same size",
         [](const fs::path& file) { bridge_test::write_file(file, bridge_test::state_json("41235")); }, 41235, "t0k3n"},
        {"rewritten in place, same size",
         [](const fs::path& file) { rewrite_in_place(file, bridge_test::state_json("41235")); }, 41235, "t0k3n"},
        {"replaced by another token",
         [](const fs::path& file) { bridge_test::write_file(file, bridge_test::state_json("41234", "true", "n3wt0k")); },
         41234, "n3wt0k"},
        {"removed", [](const fs::path& file) { fs::remove(file); }, std::nullopt, nullptr},
    };
    struct Timing {
        const char* name;
        std::chrono::milliseconds settle;
        std::chrono::milliseconds age;  // of the file when it is first read
        bool kept;                      // whether that reading is kept
    };
    // A file younger than the settling time could be rewritten with the same times and size, so
    // its reading is never kept.
    const Timing timings[] = {{"just written", 2000ms, 0ms, false}, {"settled", 20ms, 60ms, true}};
    for (const auto& timing : timings) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(timing.name) + ", " + c.name);
            TempDir dir;
            bridge::Bridge bridge;
            bridge.state_dir = dir.path;
            bridge.timing.state_settle = timing.settle;
            auto file = dir.path / "mcp.json";
            bridge_test::write_file(file, bridge_test::state_json("41234"));
            std::this_thread::sleep_for(timing.age);
            ASSERT_EQ(bridge.state().endpoint->port, 41234);
            EXPECT_EQ(bridge.state_stamp.has_value(), timing.kept);
            // The second call must give the same state, whether it comes from the kept reading or
            // from the file.
            EXPECT_EQ(bridge.state().endpoint->token, "t0k3n");

            c.change(file);
            // Nothing sleeps between the change and this call: the bridge gets no time to catch
            // up.
            auto read = bridge.state();
            ASSERT_EQ(read.endpoint.has_value(), c.port.has_value());
            if (c.port) {
                EXPECT_EQ(read.endpoint->port, *c.port);
                EXPECT_EQ(read.endpoint->token, c.token);
            }
        }
    }
}

TEST(BridgeState, FindsTheStateDirectory) {
    using Env = std::map<std::string, std::string>;
    // The first variable with a value wins: KORVANE_MCP_DIR is used as it stands, XDG_DATA_HOME
    // gets the application's directory appended, HOME gets .local/share in between. An empty value
    // counts as unset, so if all are empty or missing there is no directory.
    const std::pair<Env, std::optional<std::string>> cases[] = {
        {{{"KORVANE_MCP_DIR", "/srv/k"}, {"XDG_DATA_HOME", "/d"}, {"HOME", "/h"}}, "/srv/k"},
        {{{"KORVANE_MCP_DIR", ""}, {"XDG_DATA_HOME", "/d"}, {"HOME", "/h"}}, "/d/com.melvot.korvane"},
        {{{"KORVANE_MCP_DIR", ""}, {"HOME", "/h"}}, "/h/.local/share/com.melvot.korvane"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", "/h"}}, "/h/.local/share/com.melvot.korvane"},
        {{{"KORVANE_MCP_DIR", ""}, {"HOME", ""}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [env, expected] : cases) {
        // Behaves like getenv, with a null pointer for a variable that is not set. The pointers it
        // returns point into env, which outlives the call.
        auto dir = bridge::state_dir_from([&env](const char* name) -> const char* {
            auto found = env.find(name);
            return found == env.end() ? nullptr : found->second.c_str();
        });
        EXPECT_EQ(dir.has_value(), expected.has_value()) << testing::PrintToString(env);
        if (dir && expected) {
            EXPECT_EQ(dir->string(), *expected);
        }
    }
}

// Lines in the kernel's format; 0100007F is 127.0.0.1 and A0D2 is port 41170.
constexpr const char* tcp_header =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// Only the local address, the port, the state and the uid vary. In this format 0A is a listening
// socket and 01 an established connection.
std::string tcp_line(const char* address, const char* port, const char* state, unsigned uid) {
    return std::string("   0: ") + address + ":" + port + " 00000000:0000 " + state +
           " 00000000:00000000 00:00000000 00000000 " + std::to_string(uid) + "        0 2214 1 0 100 0 0 10 0\n";
}

TEST(BridgeState, ChecksWhoListensOnTheLoopbackPort) {
    const std::string v6_any = "00000000000000000000000000000000";
    const std::string v6_mapped_loopback = "0000000000000000FFFF00000100007F";
    struct Case {
        const char* name;
        std::string tcp, tcp6;
        bool ours;
    };
    const Case cases[] = {
        {"own listener on 127.0.0.1", tcp_line("0100007F", "A0D2", "0A", 1000), "", true},
        {"own listener on 0.0.0.0", tcp_line("00000000", "A0D2", "0A", 1000), "", true},
        {"another user's listener", tcp_line("0100007F", "A0D2", "0A", 1001), "", false},
        {"nobody listens", "", "", false},
        {"another port", tcp_line("0100007F", "A0D3", "0A", 1000), "", false},
        {"another loopback address", tcp_line("0200007F", "A0D2", "0A", 1001), "", false},
        {"an established connection is no listener", tcp_line("0100007F", "A0D2", "01", 1001), "", false},
        {"own listener beside another user's wildcard one",
         tcp_line("0100007F", "A0D2", "0A", 1000) + tcp_line("00000000", "A0D2", "0A", 1001), "", false},
        {"another user's IPv6 wildcard listener", tcp_line("0100007F", "A0D2", "0A", 1000),
         tcp_line(v6_any.c_str(), "A0D2", "0A", 1001), false},
        {"another user's mapped loopback listener", "", tcp_line(v6_mapped_loopback.c_str(), "A0D2", "0A", 1001), false},
        {"own IPv6 wildcard listener", "", tcp_line(v6_any.c_str(), "A0D2", "0A", 1000), true},
        {"IPv6 loopback does not take IPv4 connections", tcp_line("0100007F", "A0D2", "0A", 1000),
         tcp_line("00000000000000000000000001000000", "A0D2", "0A", 1001), true},
    };
    for (const auto& c : cases) {
        auto listeners = bridge::listeners_in_table(tcp_header + c.tcp);
        auto ipv6 = bridge::listeners_in_table(tcp_header + c.tcp6);
        // Both tables have to be judged together: looking at IPv4 alone would miss another user's
        // IPv6 wildcard listener.
        listeners.insert(listeners.end(), ipv6.begin(), ipv6.end());
        EXPECT_EQ(bridge::listener_owned_by(listeners, 41170, 1000), c.ours) << c.name;
    }
}

TEST(BridgeState, SeesItsOwnListener) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in address is still 0, so the kernel picks a free one and getsockname below reads
    // it back.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    std::uint16_t port = ntohs(address.sin_port);
    EXPECT_FALSE(bridge::loopback_listener_is_ours(port));  // bound, not yet listening
    ASSERT_EQ(::listen(fd, 4), 0);
    EXPECT_TRUE(bridge::loopback_listener_is_ours(port));
    // The two sources are checked separately, so a fault in one cannot hide behind the other.
    for (auto listeners : {bridge::kernel_listeners(), bridge::proc_listeners()}) {
        ASSERT_TRUE(listeners);
        EXPECT_TRUE(bridge::listener_owned_by(*listeners, port, ::geteuid()));
    }
    ::close(fd);
}

// The kernel names the socket that a connection to 127.0.0.1 would reach, and only that one.
TEST(BridgeState, FindsTheListenerAConnectionWouldReach) {
    struct Case {
        const char* name;
        int family;
        bool v6only;
        const char* device;
        bool listening;
        bool reached;
    };
    // An IPv6 wildcard socket takes IPv4 connections as well unless it is set to IPv6 only, so the
    // dual-stack row is reached and the IPv6-only row is not.
    const Case cases[] = {
        {"IPv4 loopback listener", AF_INET, false, nullptr, true, true},
        {"bound, not listening", AF_INET, false, nullptr, false, false},
        {"dual-stack IPv6 wildcard listener", AF_INET6, false, nullptr, true, true},
        {"IPv6-only wildcard listener", AF_INET6, true, nullptr, true, false},
        {"listener bound to the loopback device", AF_INET, false, "lo", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int fd = ::socket(c.family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        // Binding to a device can be refused for lack of privileges. The row is then left out
        // instead of failing.
        if (c.device && ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, c.device, std::strlen(c.device)) != 0) {
            ::close(fd);
            continue;  // not allowed here
        }
        // Large enough for either family and zeroed, so the port is 0 and the kernel chooses one.
        sockaddr_storage storage{};
        socklen_t length = 0;
        if (c.family == AF_INET) {
            auto* address = reinterpret_cast<sockaddr_in*>(&storage);
            address->sin_family = AF_INET;
            address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *address;
        } else {
            // Set explicitly in both directions, because the system's default may differ, and
            // before bind, after which it can no longer be changed.
            int v6only = c.v6only ? 1 : 0;
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
            auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
            address->sin6_family = AF_INET6;
            address->sin6_addr = in6addr_any;
            length = sizeof *address;
        }
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&storage), length), 0);
        if (c.listening) {
            ASSERT_EQ(::listen(fd, 4), 0);
        }
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
        std::uint16_t port = ntohs(c.family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                                       : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
        auto owner = bridge::kernel_loopback_owner(port);
        EXPECT_EQ(owner.has_value(), c.reached);
        if (owner) {
            EXPECT_EQ(*owner, ::geteuid());
        }
        if (c.reached) {
            EXPECT_TRUE(bridge::loopback_listener_is_ours(port));
        }
        ::close(fd);
    }
}

// A child of another user listening on 127.0.0.1, at a port of its choice (0) or the one given.
struct OtherUsersListener {
    pid_t child = -1;
    // Stays 0 if the child could not bind or listen, so a test has to check it before using the
    // object.
    std::uint16_t port = 0;
    int connected[2] = {-1, -1};  // the child writes a byte for every connection it accepts

    explicit OtherUsersListener(std::uint16_t wanted = 0) {
        // Carries the port from the child back to the parent. Both pipes are made before the fork
        // so that the two processes share them.
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(connected) != 0) return;
        child = ::fork();
        if (child == 0) {
            std::uint16_t got = 0;
            if (::setuid(65534) != 0) ::_exit(1);  // before the socket, which keeps its maker's uid
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            // A wanted port may have served connections a moment ago, and some can linger in
            // TIME_WAIT. Without SO_REUSEADDR the bind could fail because of them.
            int yes = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(wanted);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(fd, 4) == 0) {
                socklen_t length = sizeof address;
                ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
                got = ntohs(address.sin_port);
            }
            (void)!::write(ready[1], &got, sizeof got);
            // The child must not leave this loop, or it would go on running the tests as a second
            // copy of the process. The destructor's SIGKILL ends it.
            for (;;) {
                if (::accept(fd, nullptr, nullptr) >= 0) (void)!::write(connected[1], "c", 1);
            }
        }
        // Blocks until the child has reported. The child listens before it writes, so a port other
        // than 0 is ready for connections once the constructor is done.
        if (child > 0 && ::read(ready[0], &port, sizeof port) != static_cast<ssize_t>(sizeof port)) port = 0;
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~OtherUsersListener() {
        // Waiting after the kill reaps the child, so no zombie is left and its socket is closed
        // when the destructor returns.
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        ::close(connected[0]);
        ::close(connected[1]);
    }
    bool was_connected(std::chrono::milliseconds within) {
        // Only looks whether a byte is there and does not take it out, so asking again gives the
        // same answer. With 0 ms it does not wait at all.
        pollfd ready{connected[0], POLLIN, 0};
        return ::poll(&ready, 1, static_cast<int>(within.count())) > 0;
    }
};

TEST(BridgeState, RefusesAnotherUsersListenerOnThisMachine) {
    // Only root may change its uid in the child, so without root this listener could not exist.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    OtherUsersListener other;
    ASSERT_NE(other.port, 0);
    EXPECT_FALSE(bridge::loopback_listener_is_ours(other.port));
    EXPECT_EQ(bridge::kernel_loopback_owner(other.port), 65534u);
    // Both ways of reading the kernel's sockets see the other user's listener.
    for (auto listeners : {bridge::kernel_listeners(), bridge::proc_listeners()}) {
        ASSERT_TRUE(listeners);
        // The test runs as root here, so 0 is its own uid and 65534 the child's.
        EXPECT_FALSE(bridge::listener_owned_by(*listeners, other.port, 0));
        EXPECT_TRUE(bridge::listener_owned_by(*listeners, other.port, 65534));
    }
    // exchange checks the owner itself. The result is NotConnected although somebody listens,
    // because the token must not go to another user.
    EXPECT_TRUE(std::holds_alternative<bridge::NotConnected>(bridge::exchange({other.port, "token"}, {}, "{}", {})));
    EXPECT_FALSE(other.was_connected(0ms));
}

// The main program went away without a word and another user took its port: the unchanged
// mcp.json, read and kept before, must not lead the token there.
TEST(BridgeState, AnotherUserOnTheOldPortGetsNoRequest) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    TempDir dir;
    bridge::Bridge bridge;
    bridge.state_dir = dir.path;
    // Even a file written just now counts as settled, so the first reading is kept and the test
    // depends on that.
    bridge.timing.state_settle = 0ms;
    // No program can be started, so the second request has no way to end but in unreachable_text.
    bridge.launcher = [] { return false; };
    bridge.timing.http.read = 2s;  // the other user's listener never answers
    std::uint16_t port = 0;
    {
        bridge_test::FakeServer server([](const bridge_test::Request&) {
            return bridge_test::Answer{bridge_test::http_answer(200, R"({"result":{}})")};
        });
        // Remembered outside the block, because the server goes away at its end and frees the port
        // for the other user.
        port = server.port();
        bridge_test::write_file(dir.path / "mcp.json", bridge_test::state_json(std::to_string(port)));
        auto reply = bridge.forward(bridge::Json{{"id", 1}, {"method", "ping"}});
        ASSERT_TRUE(reply);
        EXPECT_EQ(bridge::compact(*reply), R"({"id":1,"result":{}})");
        ASSERT_TRUE(bridge.state_stamp);  // the reading is kept
    }
    // Takes the very port that mcp.json still names. The file has not changed, so nothing in it
    // tells the bridge that the program is gone.
    OtherUsersListener other(port);
    ASSERT_EQ(other.port, port);
    auto reply = bridge.forward(bridge::Json{{"id", 2}, {"method", "ping"}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(bridge::compact(*reply), bridge::compact(bridge::error_reply(2, bridge::unreachable_text)));
    // The 200 ms give the child time to accept and report a connection, if there had been one.
    EXPECT_FALSE(other.was_connected(200ms));
}

TEST(BridgeState, FindsTheInstallDirectory) {
    TempDir dir;
    bridge_test::write_file(dir.path / "korvane-mcp", "");
    EXPECT_FALSE(bridge::installed_korvane(dir.path / "korvane-mcp"));  // no main program beside it
    std::filesystem::create_directory(dir.path / "Korvane");
    EXPECT_FALSE(bridge::installed_korvane(dir.path / "korvane-mcp"));  // a directory is no program
    std::filesystem::remove(dir.path / "Korvane");
    // An empty file is enough: it has to be a file, and its contents play no part.
    bridge_test::write_file(dir.path / "Korvane", "");
    auto korvane = bridge::installed_korvane(dir.path / "korvane-mcp");
    ASSERT_TRUE(korvane);
    // The result is a canonical path, so it is compared with one; the temporary directory may
    // itself be reached through a link.
    EXPECT_EQ(*korvane, std::filesystem::canonical(dir.path / "Korvane"));

    // A link to the bridge elsewhere is followed to the real install directory.
    TempDir elsewhere;
    std::filesystem::create_symlink(dir.path / "korvane-mcp", elsewhere.path / "korvane-mcp");
    EXPECT_EQ(bridge::installed_korvane(elsewhere.path / "korvane-mcp"), korvane);
    // A path that does not exist gives nothing rather than an exception.
    EXPECT_FALSE(bridge::installed_korvane(elsewhere.path / "missing"));
}

}  // namespace
