#include "mcp/server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <sys/resource.h>

#include "mcp/handle.hpp"

namespace mcp::server {
namespace {

namespace asio = framework::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using asio::awaitable;
constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t kHeaderLimit = 64 * 1024;

// What a connection's stop hook may touch; all of it only on the connection's strand.
struct Connection {
    explicit Connection(tcp::socket socket) : stream(std::move(socket)) {}
    beast::tcp_stream stream;
    bool idle = false;
    bool stopping = false;
};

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

Response bad_request() {
    Response res{http::status::bad_request, 11};
    res.keep_alive(false);
    return res;
}

awaitable<void> serve(std::shared_ptr<Shared> shared, tcp::socket socket) {
    struct Counted {
        Shared& shared;
        ~Counted() { shared.connections.fetch_sub(1); }
    } counted{*shared};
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

    beast::flat_buffer buffer;
    for (;;) {
        if (conn->stopping) break;
        http::request_parser<http::empty_body> head_parser;
        head_parser.header_limit(kHeaderLimit);
        head_parser.body_limit(boost::none);
        conn->idle = true;
        conn->stream.expires_after(shared->limits.header_timeout);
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
        conn->stream.expires_never();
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

awaitable<void> accept_loop(std::shared_ptr<Shared> shared, std::shared_ptr<tcp::acceptor> acceptor,
                            asio::any_io_executor io, framework::OneShot<bool>::Sender done) {
    for (;;) {
        if (shared->stopper.stopped()) break;
        auto strand = asio::make_strand(io);
        auto [ec, socket] = co_await acceptor->async_accept(strand, tuple_awaitable);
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
        asio::co_spawn(strand, serve(shared, std::move(socket)), asio::detached);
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

framework::Result<RunningServer> start(asio::any_io_executor ex, ServerOptions options) {
    // The acceptor lives on the strand its loop runs on, so the stop hook can cancel it there.
    asio::any_io_executor accept_strand = asio::make_strand(ex);
    auto bound = bind(accept_strand, options.port, options.ports);
    if (!bound) return framework::fail(bound.error());
    auto acceptor = std::make_shared<tcp::acceptor>(std::move(*bound));
    auto shared = std::make_shared<Shared>();
    shared->token = std::move(options.token);
    shared->version = std::move(options.version);
    shared->host = std::move(options.host);
    shared->limits = options.limits;
    shared->port = acceptor->local_endpoint().port();
    set_tools(*shared, options.tools);

    auto [done_sender, done_receiver] = framework::OneShot<bool>::make(ex);
    std::uint64_t hook = 0;
    std::weak_ptr<tcp::acceptor> weak = acceptor;
    shared->stopper.add(hook, [weak, accept_strand] {
        asio::post(accept_strand, [weak] {
            if (auto a = weak.lock()) {
                boost::system::error_code ignored;
                a->cancel(ignored);
            }
        });
    });
    asio::co_spawn(accept_strand, accept_loop(shared, acceptor, ex, std::move(done_sender)), asio::detached);
    return RunningServer(std::move(shared), std::move(done_receiver), options.port);
}

}  // namespace mcp::server
