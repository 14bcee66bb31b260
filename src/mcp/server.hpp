#pragma once
// The listener on 127.0.0.1, the accept task, one task per HTTP/1.1 connection and the stop.
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/json.hpp"
#include "framework/result.hpp"
#include "framework/runtime.hpp"
#include "mcp/shared.hpp"

namespace mcp::server {

struct ServerOptions {
    std::string token;
    std::string version;
    framework::Json tools;
    std::shared_ptr<ToolHost> host;
    std::uint16_t port = 0;
    std::uint16_t ports = 10;
    Limits limits;
};

class RunningServer {
public:
    RunningServer(std::shared_ptr<Shared> shared, framework::OneShot<bool>::Receiver done, std::uint16_t port)
        : shared_(std::move(shared)), done_(std::move(done)), port_(port) {}
    RunningServer(RunningServer&&) = default;
    RunningServer& operator=(RunningServer&&) = default;

    // The first port requested when this server started; mcp_start compares new requests with it.
    std::uint16_t requested_port() const { return port_; }
    std::uint16_t bound_port() const { return shared_->port; }
    std::vector<ClientSeen> clients() const;
    void set_tools(const framework::Json& tools);
    const std::shared_ptr<Shared>& shared() const { return shared_; }

    // Closes the listener and lets every connection finish the request it is answering.
    static framework::awaitable<void> stop(RunningServer server);

private:
    std::shared_ptr<Shared> shared_;
    framework::OneShot<bool>::Receiver done_;
    std::uint16_t port_;
};

// Threads of the servers' own, each running an io_context of its own. A connection stays on one
// lane from accept to close, so a request that needs nothing else (ping, the list, a refusal) is
// read, answered and written without a hand-off between threads: between the shared runtime's
// workers those hand-offs cost more than the answer. The listener runs on the first lane, which
// keeps a new connection unless another lane serves fewer: one client never leaves the accepting
// thread, many spread over all lanes. A tool call only waits on its lane; the web view's side runs
// elsewhere. Whatever still runs on a lane when they are destroyed is dropped there.
class Lanes {
public:
    // count 0: one per core, from two to four.
    explicit Lanes(unsigned count = 0);
    ~Lanes();
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    struct Lane;
    Lane& first() { return *lanes_.front(); }
    // The lane with the fewest connections, the first among equals.
    Lane& least_loaded();

private:
    std::vector<std::unique_ptr<Lane>> lanes_;
};

// The first port of [first, first + count) that binds on 127.0.0.1, or the last bind error.
framework::Result<boost::asio::ip::tcp::acceptor> bind(framework::asio::any_io_executor ex, std::uint16_t first,
                                                       std::uint16_t count);

// Raises the soft limit of open descriptors to the hard one; called once at program start, since
// every connection a server holds, and every file the rest of the program opens, needs one.
void raise_descriptor_limit();

// waiter: the executor of the tasks that will wait for the stop. The lanes must outlive every
// connection of the server: they are destroyed with what runs on them.
framework::Result<RunningServer> start(framework::asio::any_io_executor waiter, Lanes& lanes, ServerOptions options);

}  // namespace mcp::server
