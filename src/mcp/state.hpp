#pragma once
// The main program's single record of the MCP server, and the command bodies over it.
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/json.hpp"
#include "framework/result.hpp"
#include "framework/runtime.hpp"
#include "mcp/awake.hpp"
#include "mcp/files.hpp"
#include "mcp/host.hpp"
#include "mcp/server.hpp"

namespace mcp {

using files::Settings;

inline constexpr const char* VERSION = "0.1.0";
inline constexpr const char* PORT_RANGE = "Port 1024 ile 65535 arasında olmalı.";

struct RunState {
    std::optional<std::uint16_t> port;  // the port the running server is bound to
    bool failed = false;                // the last attempt to start a server failed
};

// What the MCP code needs from the application shell.
struct Shell {
    Emitter emit;                                    // application-wide event
    std::function<void()> refresh_tray;              // tray::refresh
    std::function<void(const Settings&)> quit_rule;  // the background quit rule, applied after new settings
};

class McpState {
public:
    McpState(std::filesystem::path data_dir, framework::asio::any_io_executor ex, Shell shell);

    const std::filesystem::path& data_dir() const { return data_dir_; }
    const std::shared_ptr<WebviewHost>& host() const { return host_; }
    const Shell& shell() const { return shell_; }

    std::optional<Settings> settings() const;
    void store_settings(const Settings& settings);
    RunState run_state() const;
    void set_run_state(std::optional<std::uint16_t> port, bool failed);
    // At exit: clears the bound port from mcp.json unless a command holds the server slot.
    void forget_port();

    // The page-load hook: lowers the ready flag and drops every waiting call.
    void page_loading();

    // The server slot: one permit, held across waits by the three server commands.
    class SlotLock {
    public:
        explicit SlotLock(McpState* state) : state_(state) {}
        SlotLock(SlotLock&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
        SlotLock& operator=(SlotLock&&) = delete;
        ~SlotLock();
        std::optional<server::RunningServer>& server() { return state_->server_; }

    private:
        McpState* state_;
    };
    framework::awaitable<SlotLock> lock_slot();
    std::optional<SlotLock> try_lock_slot();

    // Bounds of the servers this state starts; tests shorten them.
    server::Limits limits;

    // The threads every server of this state runs on, started on first use.
    server::Lanes& lanes();

private:
    using Permit = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

    std::filesystem::path data_dir_;
    framework::asio::any_io_executor ex_;
    Shell shell_;
    std::shared_ptr<WebviewHost> host_;
    Permit permit_;
    std::optional<server::RunningServer> server_;
    mutable std::mutex settings_lock_;
    std::optional<Settings> settings_;
    mutable std::mutex run_lock_;
    RunState run_;
    std::mutex awake_lock_;
    std::optional<awake::Awake> awake_;
    // Last, so that it goes first: what it drops may still reach the host and the slot.
    std::mutex lanes_lock_;
    std::unique_ptr<server::Lanes> lanes_;
};

struct McpStatus {
    bool running = false;
    std::optional<std::uint16_t> port;
    std::string bridge_path;
    bool bridge_found = false;
    std::vector<server::ClientSeen> clients;
};
framework::Json status_json(const McpStatus& status);
McpStatus status_of(const server::RunningServer* server);

// The bridge program beside the running executable.
std::filesystem::path bridge_path();
std::filesystem::path bridge_path(const std::optional<std::filesystem::path>& executable);

framework::Result<void> apply_settings(McpState& state, const Settings& settings);
framework::Result<void> mcp_set_settings(McpState& state, const Settings& settings);
// The settings in force as a compact object, or null.
framework::Json mcp_settings(const McpState& state);

framework::awaitable<framework::Result<server::RunningServer>> start_server(McpState& state, std::uint16_t port,
                                                                            framework::Json tools);
// The tool list of the page's last server start is remembered beside mcp.json, for the next start
// of the same executable: with it the server is up long before the page has loaded, which is what
// an agent waits for when its bridge has just started the program.
framework::Result<void> remember_tools(const std::filesystem::path& dir, const framework::Json& tools);
// The remembered list when this very executable left it, else none.
std::optional<framework::Json> remembered_tools(const std::filesystem::path& dir);
// At the program's start: with MCP on and a remembered list, the server as the settings ask for it.
// Tool calls wait for the page as they do after any page load; the page's own start takes the
// server over (the same requested port keeps it) and hands it the current list.
framework::awaitable<void> start_early(McpState& state);

// McpStatus as JSON, or an error text.
framework::awaitable<framework::Result<framework::Json>> mcp_start(McpState& state, std::uint16_t port,
                                                                   framework::Json tools);
// Null, or an error text.
framework::awaitable<framework::Result<framework::Json>> mcp_stop(McpState& state);
framework::awaitable<framework::Json> mcp_status(McpState& state);
// Always null: an answer nobody waits for is dropped.
framework::Json mcp_respond(McpState& state, std::uint64_t id, framework::Json result);

}  // namespace mcp
