#include "mcp/server.hpp"

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "framework/log.hpp"
#include "mcp/handle.hpp"

namespace mcp::server {

struct Lanes::Lane {
    // Connections served here, read by the accepting lane to place the next one. Declared before
    // the io_context, so that the connections it drops when it goes can still count themselves out.
    std::atomic<unsigned> load{0};
    framework::asio::io_context io{1};
    framework::asio::executor_work_guard<framework::asio::io_context::executor_type> guard =
        framework::asio::make_work_guard(io);
    std::thread thread;
};

namespace {

namespace asio = framework::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using asio::awaitable;
constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t kHeaderLimit = 64 * 1024;

using Clock = std::chrono::steady_clock;

// What a connection's stop hook and its watchdog may touch; all of it only on its lane.
struct Connection {
    explicit Connection(tcp::socket socket) : stream(std::move(socket)), watchdog(stream.get_executor()) {}
    beast::tcp_stream stream;
    asio::steady_timer watchdog;
    Clock::time_point head_due;  // when the head being waited for must be in
    bool idle = false;           // waiting for a head
    bool stopping = false;
    bool ended = false;
};

// Cuts off a connection whose head is not in by its due time. The timer is set again only when it
// fires, not for every request: a timeout on each read cost a system call per request.
awaitable<void> watch_heads(std::shared_ptr<Connection> conn, Clock::duration limit) {
    auto due = conn->head_due;
    for (;;) {
        conn->watchdog.expires_at(due);
        auto [ec] = co_await conn->watchdog.async_wait(tuple_awaitable);
        if (ec || conn->ended) co_return;
        auto now = Clock::now();
        if (conn->idle && now >= conn->head_due) {
            boost::system::error_code ignored;
            conn->stream.socket().cancel(ignored);
            co_return;
        }
        due = conn->idle ? conn->head_due : now + limit;
    }
}

// Completes when the peer has closed or reset the connection. Bytes of a next request that arrive
// meanwhile are kept in the connection's buffer for after the answer; a client that sends more,
// while it waits, than one whole request can hold is not one we serve and counts as gone.
awaitable<void> until_closed(tcp::socket& socket, beast::flat_buffer& buffer, std::size_t limit) {
    while (buffer.size() < limit) {
        auto room = std::min<std::size_t>(limit - buffer.size(), 64 * 1024);
        auto [ec, n] = co_await socket.async_read_some(buffer.prepare(room), tuple_awaitable);
        if (ec) co_return;
        buffer.commit(n);
    }
}

// After an early refusal the rest of the request may still be arriving: shut our side, then read
// and drop what comes for a moment, so the client reads the answer instead of a reset.
awaitable<void> drain(beast::tcp_stream& stream) {
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream.expires_after(std::chrono::seconds(1));
    std::size_t total = 0;
    char scratch[16384];
    while (total < 16 * 1024 * 1024) {
        auto [ec, n] = co_await stream.async_read_some(asio::buffer(scratch), tuple_awaitable);
        if (ec) break;
        total += n;
    }
}

// A body that came with its head is parsed from the buffer at once: an asynchronous read would
// complete at once too, but only after a turn of the event loop. False when the parser refuses it.
bool take_buffered(http::request_parser<http::string_body>& parser, beast::flat_buffer& buffer) {
    parser.eager(true);
    while (!parser.is_done() && buffer.size() > 0) {
        boost::system::error_code ec;
        auto used = parser.put(buffer.data(), ec);
        buffer.consume(used);
        if (ec == http::error::need_more) break;
        if (ec) return false;
        if (used == 0) break;
    }
    return true;
}

Response bad_request() {
    Response res{http::status::bad_request, 11};
    res.keep_alive(false);
    return res;
}

awaitable<void> serve(std::shared_ptr<Shared> shared, tcp::socket socket, std::atomic<unsigned>& load) {
    struct Counted {
        Shared& shared;
        std::atomic<unsigned>& load;
        ~Counted() {
            shared.connections.fetch_sub(1);
            load.fetch_sub(1);
        }
    } counted{*shared, load};
    auto conn = std::make_shared<Connection>(std::move(socket));
    auto ex = conn->stream.get_executor();
    std::weak_ptr<Connection> weak = conn;
    std::uint64_t hook = 0;
    bool registered = shared->stopper.add(hook, [weak, ex] {
        asio::post(ex, [weak] {
            if (auto c = weak.lock()) {
                c->stopping = true;
                if (c->idle) c->stream.socket().cancel();
            }
        });
    });
    if (!registered) co_return;
    struct Unregister {
        Shared& shared;
        std::uint64_t hook;
        ~Unregister() { shared.stopper.remove(hook); }
    } unregister{*shared, hook};

    // However serving ends, the watchdog lets go of the connection at once.
    struct Unwatch {
        Connection& conn;
        ~Unwatch() {
            conn.ended = true;
            conn.watchdog.cancel();
        }
    } unwatch{*conn};

    beast::flat_buffer buffer;
    bool watched = false;
    for (;;) {
        if (conn->stopping) break;
        http::request_parser<http::empty_body> head_parser;
        head_parser.header_limit(kHeaderLimit);
        head_parser.body_limit(boost::none);
        conn->idle = true;
        conn->head_due = Clock::now() + shared->limits.header_timeout;
        if (!watched) {
            watched = true;
            asio::co_spawn(ex, watch_heads(conn, shared->limits.header_timeout), asio::detached);
        }
        auto [read_error, read] = co_await http::async_read_header(conn->stream, buffer, head_parser, tuple_awaitable);
        conn->idle = false;
        if (read_error || conn->stopping) {
            bool malformed = read_error && read_error.category() == boost::system::error_code(http::error::bad_target).category() &&
                             read_error != http::error::end_of_stream && read_error != http::error::partial_message;
            if (malformed && !conn->stopping) {
                auto refusal = bad_request();
                refusal.prepare_payload();
                conn->stream.expires_after(std::chrono::seconds(1));
                co_await http::async_write(conn->stream, refusal, tuple_awaitable);
            }
            break;
        }
        const auto& head = head_parser.get().base();
        bool keep_alive = head_parser.get().keep_alive();
        bool drain_after = false;
        std::optional<Response> response = screen(*shared, head);
        if (response) {
            // A refused sender gets no second request on this connection: it would otherwise hold
            // a descriptor of ours for as long as it likes.
            keep_alive = false;
            drain_after = !head_parser.is_done();
        } else {
            http::request_parser<http::string_body> body_parser(std::move(head_parser));
            body_parser.body_limit(shared->limits.body_limit);
            auto declared = body_parser.content_length();
            bool too_large = declared && *declared > shared->limits.body_limit;
            if (!too_large) too_large = !take_buffered(body_parser, buffer);
            if (!too_large && !body_parser.is_done()) {
                if (beast::iequals(body_parser.get()[http::field::expect], "100-continue")) {
                    http::response<http::empty_body> go_on{http::status::continue_, 11};
                    co_await http::async_write(conn->stream, go_on, tuple_awaitable);
                }
                auto [body_error, n] = co_await http::async_read(conn->stream, buffer, body_parser, tuple_awaitable);
                too_large = static_cast<bool>(body_error);
            }
            if (too_large) {
                response = refuse(http::status::payload_too_large, "Body too large");
                keep_alive = false;
                drain_after = true;
            } else {
                auto& sock = conn->stream.socket();
                auto pipelined = shared->limits.body_limit + kHeaderLimit;
                response = co_await answer(shared, body_parser.get().base(), std::move(body_parser.get().body()),
                                           [&sock, &buffer, pipelined] { return until_closed(sock, buffer, pipelined); });
                if (!response) break;  // the client went away; its call was cancelled
            }
        }
        response->keep_alive(keep_alive && !conn->stopping);
        response->prepare_payload();
        auto [write_error, written] = co_await http::async_write(conn->stream, *response, tuple_awaitable);
        if (write_error) break;
        if (!response->keep_alive()) {
            if (drain_after) co_await drain(conn->stream);
            break;
        }
    }
    boost::system::error_code ignored;
    conn->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    conn->stream.socket().close(ignored);
}

// The same connection registered with another lane; closed when the move fails.
tcp::socket moved_to(asio::io_context& io, tcp::socket socket) {
    boost::system::error_code ec;
    auto fd = socket.release(ec);
    tcp::socket moved(io);
    if (ec) return moved;
    moved.assign(tcp::v4(), fd, ec);
    if (ec) ::close(fd);
    return moved;
}

awaitable<void> accept_loop(std::shared_ptr<Shared> shared, std::shared_ptr<tcp::acceptor> acceptor, Lanes& lanes,
                            framework::OneShot<bool>::Sender done) {
    auto io = acceptor->get_executor();
    for (;;) {
        if (shared->stopper.stopped()) break;
        auto [ec, socket] = co_await acceptor->async_accept(tuple_awaitable);
        if (shared->stopper.stopped()) break;
        if (ec) {
            // A full descriptor table would otherwise turn this loop into a busy spin.
            asio::steady_timer pause(io, std::chrono::milliseconds(50));
            co_await pause.async_wait(tuple_awaitable);
            continue;
        }
        // Past the cap a new connection is closed at once, so no sender can take the process's
        // descriptors; the ones being served keep going.
        if (shared->connections.fetch_add(1) >= shared->limits.connections) {
            shared->connections.fetch_sub(1);
            boost::system::error_code ignored;
            socket.close(ignored);
            continue;
        }
        auto& lane = lanes.least_loaded();
        lane.load.fetch_add(1);
        if (&lane != &lanes.first()) socket = moved_to(lane.io, std::move(socket));
        if (!socket.is_open()) {
            shared->connections.fetch_sub(1);
            lane.load.fetch_sub(1);
            continue;
        }
        asio::co_spawn(lane.io, serve(shared, std::move(socket), lane.load), asio::detached);
    }
    boost::system::error_code ignored;
    acceptor->close(ignored);
    done.send(true);
}

}  // namespace

bool Stopper::add(std::uint64_t& handle, std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    if (stopped_) return false;
    handle = next_++;
    hooks_.emplace(handle, std::move(hook));
    return true;
}

void Stopper::remove(std::uint64_t handle) {
    std::function<void()> dropped;
    std::lock_guard lock(mutex_);
    auto it = hooks_.find(handle);
    if (it == hooks_.end()) return;
    dropped = std::move(it->second);
    hooks_.erase(it);
}

void Stopper::stop() {
    std::unordered_map<std::uint64_t, std::function<void()>> hooks;
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
        hooks.swap(hooks_);
    }
    for (auto& [handle, hook] : hooks) hook();
}

bool Stopper::stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

void raise_descriptor_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

std::vector<ClientSeen> RunningServer::clients() const { return clients_of(*shared_); }

void RunningServer::set_tools(const framework::Json& tools) { server::set_tools(*shared_, tools); }

awaitable<void> RunningServer::stop(RunningServer server) {
    server.shared_->stopper.stop();
    co_await server.done_.wait();
}

framework::Result<tcp::acceptor> bind(asio::any_io_executor ex, std::uint16_t first, std::uint16_t count) {
    unsigned n = count <= 1 ? 1 : count;
    std::string last_error = "no port tried";
    for (unsigned i = 0; i < n; ++i) {
        unsigned port = first + i;
        if (port > 65535) break;
        tcp::acceptor acceptor(ex);
        boost::system::error_code ec;
        tcp::endpoint endpoint(asio::ip::address_v4::loopback(), static_cast<std::uint16_t>(port));
        acceptor.open(endpoint.protocol(), ec);
        if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec) acceptor.bind(endpoint, ec);
        if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (!ec) return acceptor;
        last_error = ec.message();
        if (first == 0) break;
    }
    return framework::fail(last_error);
}

Lanes::Lanes(unsigned count) {
    if (count == 0) count = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
    for (unsigned i = 0; i < count; ++i) {
        auto& lane = *lanes_.emplace_back(std::make_unique<Lane>());
        lane.thread = std::thread([&lane] {
            for (;;) {
                try {
                    lane.io.run();
                    return;
                } catch (const std::exception& e) {
                    framework::log::error("mcp::server", std::string("task failed: ") + e.what());
                }
            }
        });
    }
}

Lanes::~Lanes() {
    // Every thread ends before any io_context goes: what one lane drops must not find another
    // lane's thread still running.
    for (auto& lane : lanes_) {
        lane->guard.reset();
        lane->io.stop();
    }
    for (auto& lane : lanes_) {
        if (lane->thread.get_id() == std::this_thread::get_id()) lane->thread.detach();
        else lane->thread.join();
    }
}

Lanes::Lane& Lanes::least_loaded() {
    Lane* best = lanes_.front().get();
    for (auto& lane : lanes_)
        if (lane->load.load() < best->load.load()) best = lane.get();
    return *best;
}

framework::Result<RunningServer> start(asio::any_io_executor waiter, Lanes& lanes, ServerOptions options) {
    asio::any_io_executor ex = lanes.first().io.get_executor();
    auto bound = bind(ex, options.port, options.ports);
    if (!bound) return framework::fail(bound.error());
    auto acceptor = std::make_shared<tcp::acceptor>(std::move(*bound));
    auto shared = std::make_shared<Shared>();
    shared->token = std::move(options.token);
    shared->version = std::move(options.version);
    shared->host = std::move(options.host);
    shared->limits = options.limits;
    shared->port = acceptor->local_endpoint().port();
    set_tools(*shared, options.tools);

    auto [done_sender, done_receiver] = framework::OneShot<bool>::make(waiter);
    std::uint64_t hook = 0;
    std::weak_ptr<tcp::acceptor> weak = acceptor;
    shared->stopper.add(hook, [weak, ex] {
        asio::post(ex, [weak] {
            if (auto a = weak.lock()) {
                boost::system::error_code ignored;
                a->cancel(ignored);
            }
        });
    });
    asio::co_spawn(ex, accept_loop(shared, acceptor, lanes, std::move(done_sender)), asio::detached);
    return RunningServer(std::move(shared), std::move(done_receiver), options.port);
}

}  // namespace mcp::server
