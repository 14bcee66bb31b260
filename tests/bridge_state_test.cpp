#include "discovery.hpp"
#include "listener.hpp"

#include <gtest/gtest.h>

#include "bridge/support.hpp"

#include <sys/wait.h>
#include <signal.h>

#include <map>

namespace {

using bridge_test::TempDir;

struct StateCase {
    const char* text;
    std::optional<std::uint16_t> port;  // the endpoint's port; its token is always "t"
    std::optional<bool> enabled;
};

TEST(BridgeState, ReadsMcpJson) {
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
    EXPECT_FALSE(bridge::read_state_file(std::nullopt).endpoint);
    bridge_test::write_file(dir.path / "mcp.json", bridge_test::state_json("41234"));
    auto read = bridge::read_state_file(dir.path);
    ASSERT_TRUE(read.endpoint);
    EXPECT_EQ(read.endpoint->port, 41234);
    EXPECT_EQ(read.endpoint->token, "t0k3n");
    EXPECT_EQ(read.enabled, true);
}

TEST(BridgeState, FindsTheStateDirectory) {
    using Env = std::map<std::string, std::string>;
    const std::pair<Env, std::optional<std::string>> cases[] = {
        {{{"KORVANE_MCP_DIR", "/srv/k"}, {"XDG_DATA_HOME", "/d"}, {"HOME", "/h"}}, "/srv/k"},
        {{{"KORVANE_MCP_DIR", ""}, {"XDG_DATA_HOME", "/d"}, {"HOME", "/h"}}, "/d/com.melvot.korvane"},
        {{{"KORVANE_MCP_DIR", ""}, {"HOME", "/h"}}, "/h/.local/share/com.melvot.korvane"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", "/h"}}, "/h/.local/share/com.melvot.korvane"},
        {{{"KORVANE_MCP_DIR", ""}, {"HOME", ""}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [env, expected] : cases) {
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
        listeners.insert(listeners.end(), ipv6.begin(), ipv6.end());
        EXPECT_EQ(bridge::listener_owned_by(listeners, 41170, 1000), c.ours) << c.name;
    }
}

TEST(BridgeState, SeesItsOwnListener) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    std::uint16_t port = ntohs(address.sin_port);
    EXPECT_FALSE(bridge::loopback_listener_is_ours(port));  // bound, not yet listening
    ASSERT_EQ(::listen(fd, 4), 0);
    EXPECT_TRUE(bridge::loopback_listener_is_ours(port));
    for (auto listeners : {bridge::kernel_listeners(), bridge::proc_listeners()}) {
        ASSERT_TRUE(listeners);
        EXPECT_TRUE(bridge::listener_owned_by(*listeners, port, ::geteuid()));
    }
    ::close(fd);
}

TEST(BridgeState, RefusesAnotherUsersListenerOnThisMachine) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setuid(65534) != 0) ::_exit(1);
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd, 4);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        std::uint16_t port = ntohs(address.sin_port);
        (void)!::write(pipe_fds[1], &port, sizeof port);
        ::pause();
        ::_exit(0);
    }
    std::uint16_t port = 0;
    ASSERT_EQ(::read(pipe_fds[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    EXPECT_FALSE(bridge::loopback_listener_is_ours(port));
    // Both ways of reading the kernel's sockets see the other user's listener.
    for (auto listeners : {bridge::kernel_listeners(), bridge::proc_listeners()}) {
        ASSERT_TRUE(listeners);
        EXPECT_FALSE(bridge::listener_owned_by(*listeners, port, 0));
        EXPECT_TRUE(bridge::listener_owned_by(*listeners, port, 65534));
    }
    EXPECT_TRUE(std::holds_alternative<bridge::NotConnected>(bridge::exchange({port, "token"}, {}, "{}", {})));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
}

TEST(BridgeState, FindsTheInstallDirectory) {
    TempDir dir;
    bridge_test::write_file(dir.path / "korvane-mcp", "");
    EXPECT_FALSE(bridge::installed_korvane(dir.path / "korvane-mcp"));  // no main program beside it
    std::filesystem::create_directory(dir.path / "Korvane");
    EXPECT_FALSE(bridge::installed_korvane(dir.path / "korvane-mcp"));  // a directory is no program
    std::filesystem::remove(dir.path / "Korvane");
    bridge_test::write_file(dir.path / "Korvane", "");
    auto korvane = bridge::installed_korvane(dir.path / "korvane-mcp");
    ASSERT_TRUE(korvane);
    EXPECT_EQ(*korvane, std::filesystem::canonical(dir.path / "Korvane"));

    // A link to the bridge elsewhere is followed to the real install directory.
    TempDir elsewhere;
    std::filesystem::create_symlink(dir.path / "korvane-mcp", elsewhere.path / "korvane-mcp");
    EXPECT_EQ(bridge::installed_korvane(elsewhere.path / "korvane-mcp"), korvane);
    EXPECT_FALSE(bridge::installed_korvane(elsewhere.path / "missing"));
}

}  // namespace
