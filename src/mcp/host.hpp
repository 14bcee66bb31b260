#pragma once
// The tool executor behind the server: the interface the runner calls, the table of calls waiting
// for their answer, and the web UI's implementation that hands calls over as events.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "framework/json.hpp"
#include "framework/result.hpp"
#include "framework/runtime.hpp"

namespace mcp::server {

struct ToolCall {
    std::uint64_t id = 0;
    std::string name;
    framework::Json arguments;
};
framework::Json call_json(const ToolCall& call);

// The runner's end of one call's result. Pending sees whether it still exists, so an answer for a
// call nobody waits for any more is known as dropped.
class ResultReceiver {
public:
    ResultReceiver() = default;
    ResultReceiver(framework::OneShot<framework::Json>::Receiver inner, std::shared_ptr<const bool> alive)
        : inner_(std::move(inner)), alive_(std::move(alive)) {}
    bool closed() const { return inner_.closed(); }
    framework::awaitable<std::optional<framework::Json>> wait() { return inner_.wait(); }
    framework::awaitable<std::optional<framework::Json>> wait_for(std::chrono::steady_clock::duration limit,
                                                                  bool* timed_out = nullptr) {
        return inner_.wait_for(limit, timed_out);
    }

private:
    framework::OneShot<framework::Json>::Receiver inner_;
    std::shared_ptr<const bool> alive_;
};

// A subscription to the executor's readiness flag.
struct HostGate {
    framework::Watch<bool> flag;
};

class ToolHost {
public:
    virtual ~ToolHost() = default;
    // waiter: the executor of the task that waits for the result; the result's channel belongs to
    // it, so that whatever runs that task can drop the wait with everything else it holds.
    virtual ResultReceiver dispatch(ToolCall call, framework::asio::any_io_executor waiter) = 0;
    virtual void cancel(std::uint64_t id) = 0;
    virtual HostGate ready() = 0;
};

// True when the flag is or becomes true within the limit.
framework::awaitable<bool> host_ready(HostGate gate, std::chrono::steady_clock::duration limit);

// Calls handed over and not yet answered, cancelled or cleared.
class Pending {
public:
    ResultReceiver add(std::uint64_t id, framework::asio::any_io_executor waiter);
    void remove(std::uint64_t id);
    // True only when the value reached a receiver that was still waiting.
    bool resolve(std::uint64_t id, framework::Json value);
    void clear();
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    struct Entry {
        framework::OneShot<framework::Json>::Sender sender;
        std::weak_ptr<const bool> receiver;
    };
    std::unordered_map<std::uint64_t, Entry> senders_;
};

}  // namespace mcp::server

namespace mcp {

// Emits an event application-wide; the shell wires it to the application handle.
using Emitter = std::function<framework::Result<void>(const std::string& event, const framework::Json& payload)>;

class WebviewHost : public server::ToolHost {
public:
    WebviewHost(framework::asio::any_io_executor ex, Emitter emit);

    server::ResultReceiver dispatch(server::ToolCall call, framework::asio::any_io_executor waiter) override;
    void cancel(std::uint64_t id) override;
    server::HostGate ready() override;

    // Raised by mcp_start, lowered by the page-load hook (which then clears pending()).
    void set_ready(bool ready);
    // The page-load hook: the page that listened is gone, so the flag drops and every waiting call
    // sees its channel closed.
    void page_loading();
    server::Pending& pending() { return pending_; }

private:
    Emitter emit_;
    framework::Watch<bool> ready_;
    server::Pending pending_;
};

// The body of the command mcp_respond: an answer for which nobody waits is dropped.
void respond(WebviewHost& host, std::uint64_t id, framework::Json result);

}  // namespace mcp
