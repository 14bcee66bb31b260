#pragma once
// The state one running server shares between its accept task, its connections and its handle.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/json.hpp"
#include "mcp/host.hpp"
#include "mcp/inputs.hpp"
#include "mcp/rpc.hpp"

namespace mcp::server {

struct ClientSeen {
    std::string name;
    std::string version;
    std::uint64_t last_seen = 0;  // milliseconds since the Unix epoch
};
framework::Json client_json(const ClientSeen& client);

// The fixed bounds of the server; tests shorten the waits.
struct Limits {
    std::chrono::steady_clock::duration header_timeout = std::chrono::seconds(10);
    std::chrono::steady_clock::duration deadline = std::chrono::seconds(120);
    std::chrono::steady_clock::duration ready_wait = std::chrono::seconds(20);
    unsigned slots = 8;
    std::size_t body_limit = 1024 * 1024;
    std::size_t clients = 8;
    unsigned connections = 128;  // served at once; a new one past this is closed at once
};

// The listed tools, the notes per tool and the list's answer written out, replaced whole, never
// changed in place.
struct Tools {
    framework::Json listed;
    inputs::Notes notes;
    rpc::PreparedList prepared;
};

// One stop reaches the listener and every connection, including those that register later.
class Stopper {
public:
    // False when the stop already happened; the hook is then not kept.
    bool add(std::uint64_t& handle, std::function<void()> hook);
    void remove(std::uint64_t handle);
    void stop();
    bool stopped() const;

private:
    mutable std::mutex mutex_;
    bool stopped_ = false;
    std::uint64_t next_ = 0;
    std::unordered_map<std::uint64_t, std::function<void()>> hooks_;
};

struct Shared {
    std::string token;
    std::string version;
    std::shared_ptr<ToolHost> host;
    std::uint16_t port = 0;
    Limits limits;

    mutable std::shared_mutex tools_lock;
    std::shared_ptr<const Tools> tools;

    mutable std::mutex clients_lock;
    std::vector<ClientSeen> clients;

    std::atomic<unsigned> in_flight{0};
    std::atomic<unsigned> connections{0};
    Stopper stopper;

    std::shared_ptr<const Tools> tools_snapshot() const {
        std::shared_lock lock(tools_lock);
        return tools;
    }
};

}  // namespace mcp::server
