#pragma once
// The hand-written HTTP/1.1 exchange with the main program's MCP endpoint: one fresh loopback
// connection per message, "Connection: close", the answer read to the end of the stream.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace bridge {

// Extra header lines in the order they are sent; values already in header_safe form.
using Headers = std::vector<std::pair<std::string, std::string>>;

struct Endpoint {
    std::uint16_t port = 0;
    std::string token;
};

struct Reply {
    std::uint16_t status = 0;
    std::string body;
};
// The connection was made but no usable answer came back: the request may have been carried out.
struct Lost {};
// Nothing was sent.
struct NotConnected {};
using Outcome = std::variant<Reply, Lost, NotConnected>;

struct HttpTimeouts {
    std::chrono::milliseconds connect{2000};
    std::chrono::milliseconds read{150000};
};

// Status and body of a whole answer, de-chunked when it says so; nothing when it is not HTTP.
std::optional<Reply> parse_response(std::string_view bytes);
// Lenient chunked transfer decoding; nothing when the coding is broken or the last chunk is missing.
std::optional<std::string> dechunk(std::string_view bytes);
// The value itself when it is plain printable ASCII, else "=?base64?" + Base64 of its bytes + "?=".
std::string header_safe(std::string_view value);
std::string base64(std::string_view bytes);

// The exact request head sent for one message.
std::string request_head(const Endpoint& endpoint, const Headers& extra, std::size_t body_length);

// A request served by the thread that read it from standard input keeps that thread reading
// until it must wait: every wait on the main program also watches the input, and when a line
// arrives there (or before a wait that may last), `hand_over` passes the reading to another
// thread, once. So a request that nothing follows costs no second thread, and whatever follows
// it, a cancellation above all, is still read at once.
struct InputWatch {
    int fd = -1;
    std::function<void()> hand_over;
};

// Watches the input for the requests run on this thread until cleared with nullptr.
void watch_input(InputWatch* watch);
// The descriptor to watch beside a wait, or -1 when this thread watches nothing.
int watched_input();
// Runs this thread's hand-over, if it has one still, and ends the watch.
void hand_over_input();

// Hooks that let the in-flight table cut a connection from another thread. `registered` gets the
// connected socket right after the connection is made; `released` runs once the attempt is over.
struct ExchangeHooks {
    std::function<void(int socket)> registered;
    std::function<void()> released;
};

// One attempt: connect to 127.0.0.1 (only when the listener there belongs to this user), send,
// read to the end, parse.
Outcome exchange(const Endpoint& endpoint, const Headers& extra, std::string_view body,
                 const HttpTimeouts& timeouts, const ExchangeHooks& hooks = {});

}  // namespace bridge
