/*
 * Carries one request over a loopback connection and turns the raw answer into a Reply, Lost or
 * NotConnected. exchange drives the path: check who owns the listener, connect, send, read until
 * the server closes, then give the whole buffer to parse_response. The socket is non-blocking, so
 * the stages wait in poll, and those waits are where the thread-local input watch is handed over.
 * A hand-over clears the watch, so later waits on that thread look at the socket alone.
 * request_head expects extra values that header_safe has already encoded.
 */
#include "http.hpp"

#include "listener.hpp"
#include "utf8.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace bridge {
namespace {

// One slot per thread, not owned: the InputWatch must stay alive until a hand-over or
// watch_input(nullptr) clears the slot.
thread_local InputWatch* input_watch = nullptr;

constexpr std::string_view encoded_prefix = "=?base64?";
constexpr std::string_view encoded_suffix = "?=";

// Unlike std::isspace this ignores the locale and accepts bytes above 0x7f even where char is
// signed.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, so the result does not depend on the locale.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The whole text must be digits of the base, after at most one leading '+', which from_chars
// itself would refuse. For a 16-bit Number in base 10, "+200" gives 200, while "20x" (left-over
// text), "-1" (no sign for unsigned types) and "70000" (out of range) give nothing.
template <typename Number>
std::optional<Number> unsigned_number(std::string_view text, int base) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Starts behind the first newline, so the status line is not taken for a header. The last header
// line has no newline of its own; `end` is then npos, the rest of the head is the line, and the
// loop stops after it.
bool is_chunked(std::string_view head) {
    std::size_t at = head.find('\n');
    while (at != std::string_view::npos && at < head.size()) {
        std::size_t start = at + 1;
        std::size_t end = head.find('\n', start);
        std::string_view line = head.substr(start, end == std::string_view::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t colon = line.find(':');
        // The value has to be the single word "chunked", in either case; a list such as "gzip,
        // chunked" does not match.
        if (colon != std::string_view::npos && equals_ignoring_case(trim(line.substr(0, colon)), "transfer-encoding") &&
            equals_ignoring_case(trim(line.substr(colon + 1)), "chunked")) {
            return true;
        }
        at = end;
    }
    return false;
}

// Waits until `fd` is ready for `events` or the timeout passes, meanwhile handing the input over
// when a line arrives on it. False on timeout or failure.
bool wait_for(int fd, short events, std::chrono::milliseconds timeout) {
    // The deadline is fixed once, so a signal or a hand-over in the loop uses up the remaining
    // time instead of restarting it.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int input = watched_input();
        pollfd waiting[2] = {{fd, events, 0}, {input, POLLIN, 0}};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        int ready = ::poll(waiting, input >= 0 ? 2 : 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        // Any event counts, so the input being closed triggers the hand-over as well. The next
        // round gets -1 from watched_input and polls only `fd`; otherwise the unread line would
        // wake poll again and again.
        if (input >= 0 && waiting[1].revents != 0) hand_over_input();
        // An error or hang-up also counts as ready; the caller's next call on the socket reports
        // it.
        if (waiting[0].revents != 0) return true;
    }
}

// A non-blocking connect bounded by the timeout; the socket stays non-blocking.
int connect_loopback(std::uint16_t port, std::chrono::milliseconds timeout) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // A non-blocking connect becomes writable when it has failed too, so only SO_ERROR tells
    // whether the connection stands.
    if (result != 0 && errno == EINPROGRESS && wait_for(fd, POLLOUT, timeout)) {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) result = 0;
    }
    if (result != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Writing has no time limit: a request waits as long as the main program takes to read it.
bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a connection closed by the peer into an EPIPE error here instead of a
        // SIGPIPE for the process. A send may take only part of the bytes; the loop goes on with
        // the rest.
        ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The poll below has no time limit and does not watch the input, so the reading must
            // pass to another thread first or it would stall with this request.
            hand_over_input();
            pollfd writable{fd, POLLOUT, 0};
            if (::poll(&writable, 1, -1) < 0 && errno != EINTR) return false;
            continue;
        }
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Reads until the server closes; a read error or a silence longer than the timeout fails.
bool read_to_end(int fd, std::string& into, std::chrono::milliseconds timeout) {
    char buffer[16384];
    for (;;) {
        // The timeout starts anew for each wait: it limits a silence, not the length of the whole
        // answer.
        if (!wait_for(fd, POLLIN, timeout)) return false;
        // The end of the stream mostly comes with the answer: read on without waiting.
        for (;;) {
            ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (got < 0) return false;
            if (got == 0) return true;
            into.append(buffer, static_cast<std::size_t>(got));
        }
    }
}

// Runs the function at scope exit. It keeps only a reference, so the function has to outlive this
// object.
struct OnExit {
    const std::function<void()>& fn;
    ~OnExit() {
        if (fn) fn();
    }
};

}  // namespace

void watch_input(InputWatch* watch) { input_watch = watch; }

int watched_input() { return input_watch ? input_watch->fd : -1; }

void hand_over_input() {
    InputWatch* watch = input_watch;
    // Cleared before the call, so the hand-over runs once even if it leads back here.
    input_watch = nullptr;
    if (watch && watch->hand_over) watch->hand_over();
}

std::optional<Reply> parse_response(std::string_view bytes) {
    if (bytes.size() < 4) return std::nullopt;
    std::size_t end_of_head = bytes.find("\r\n\r\n");
    if (end_of_head == std::string_view::npos) return std::nullopt;
    std::string_view head = bytes.substr(0, end_of_head);
    std::string_view body = bytes.substr(end_of_head + 4);
    // Only the head is checked; the body may hold any bytes.
    if (!valid_utf8(head)) return std::nullopt;

    std::size_t first_space = head.find(' ');
    if (first_space == std::string_view::npos) return std::nullopt;
    // The status is the text between the first two spaces: "HTTP/1.1 200 OK" gives "200".
    std::size_t second_space = head.find(' ', first_space + 1);
    std::string_view code = head.substr(first_space + 1, second_space == std::string_view::npos
                                                             ? std::string_view::npos
                                                             : second_space - first_space - 1);
    auto status = unsigned_number<std::uint16_t>(code, 10);
    if (!status) return std::nullopt;

    if (is_chunked(head)) {
        auto decoded = dechunk(body);
        if (!decoded) return std::nullopt;
        return Reply{*status, std::move(*decoded)};
    }
    return Reply{*status, std::string(body)};
}

// Each round takes one size line, its data and the two bytes behind the data. For
// "5\r\nhello\r\n0\r\n\r\n" the first round appends "hello" and the second meets size 0 and
// returns it; trailers after that are ignored. Input that runs out before a size of 0 gives
// nothing.
std::optional<std::string> dechunk(std::string_view bytes) {
    std::string out;
    while (bytes.size() >= 2) {
        std::size_t line_end = bytes.find("\r\n");
        if (line_end == std::string_view::npos) return std::nullopt;
        std::string_view size_line = bytes.substr(0, line_end);
        if (!valid_utf8(size_line)) return std::nullopt;
        // Drops chunk extensions: "1a;x=y" is read as hexadecimal 1a, 26 bytes.
        size_line = trim(size_line.substr(0, size_line.find(';')));
        auto size = unsigned_number<std::uint64_t>(size_line, 16);
        if (!size) return std::nullopt;
        if (*size == 0) return out;
        bytes.remove_prefix(line_end + 2);
        // Has to come before the `*size + 2` check: once the size is known to fit in `bytes`, that
        // sum cannot wrap around.
        if (bytes.size() < *size) return std::nullopt;
        out.append(bytes.substr(0, *size));
        if (bytes.size() < *size + 2) return std::nullopt;
        bytes.remove_prefix(*size + 2);
    }
    return std::nullopt;
}

std::string base64(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes reserve (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        auto a = static_cast<unsigned char>(bytes[at]), b = static_cast<unsigned char>(bytes[at + 1]),
             c = static_cast<unsigned char>(bytes[at + 2]);
        out += alphabet[a >> 2];
        out += alphabet[((a & 0x03) << 4) | (b >> 4)];
        out += alphabet[((b & 0x0f) << 2) | (c >> 6)];
        out += alphabet[c & 0x3f];
    }
    std::size_t rest = bytes.size() - at;
    if (rest == 1) {
        auto a = static_cast<unsigned char>(bytes[at]);
        out += alphabet[a >> 2];
        out += alphabet[(a & 0x03) << 4];
        out += "==";
    } else if (rest == 2) {
        auto a = static_cast<unsigned char>(bytes[at]), b = static_cast<unsigned char>(bytes[at + 1]);
        out += alphabet[a >> 2];
        out += alphabet[((a & 0x03) << 4) | (b >> 4)];
        out += alphabet[(b & 0x0f) << 2];
        out += '=';
    }
    return out;
}

// Control characters, line breaks among them, force the encoded form, so a value cannot end its
// header line early. The bytes C3 A9 become "=?base64?w6k=?=".
std::string header_safe(std::string_view value) {
    bool printable = true;
    for (char c : value) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7e) printable = false;
    }
    // Outer whitespace is not part of a header value for an HTTP parser, so it survives only when
    // encoded.
    bool padded = !value.empty() && (is_space(value.front()) || is_space(value.back()));
    // A plain value that already has the encoded shape is encoded again; otherwise the receiver
    // would decode text meant literally.
    bool looks_encoded = value.starts_with(encoded_prefix) && value.ends_with(encoded_suffix);
    if (printable && !padded && !looks_encoded) return std::string(value);
    return std::string(encoded_prefix) + base64(value) + std::string(encoded_suffix);
}

std::string request_head(const Endpoint& endpoint, const Headers& extra, std::size_t body_length) {
    std::string head = "POST /mcp HTTP/1.1\r\n";
    head += "Host: 127.0.0.1:" + std::to_string(endpoint.port) + "\r\n";
    head += "Authorization: Bearer " + endpoint.token + "\r\n";
    head += "Content-Type: application/json\r\n";
    head += "Accept: application/json, text/event-stream\r\n";
    head += "Content-Length: " + std::to_string(body_length) + "\r\n";
    head += "Connection: close\r\n";
    for (const auto& [name, value] : extra) head += name + ": " + value + "\r\n";
    head += "\r\n";
    return head;
}

Outcome exchange(const Endpoint& endpoint, const Headers& extra, std::string_view body,
                 const HttpTimeouts& timeouts, const ExchangeHooks& hooks) {
    // The request carries the bearer token, so nothing is sent unless the listener belongs to the
    // effective user.
    if (!loopback_listener_is_ours(endpoint.port)) return NotConnected{};
    int fd = connect_loopback(endpoint.port, timeouts.connect);
    if (fd < 0) return NotConnected{};
    // Created only once connected: a NotConnected result calls neither hook, while every return
    // below runs `released`.
    OnExit release{hooks.released};
    if (hooks.registered) hooks.registered(fd);

    std::string request = request_head(endpoint, extra, body.size());
    request += body;
    std::string answer;
    bool ok = send_all(fd, request) && read_to_end(fd, answer, timeouts.read);
    ::close(fd);
    // A failed send ends here too, since part of the request may already have arrived.
    if (!ok) return Lost{};
    auto reply = parse_response(answer);
    if (!reply) return Lost{};
    return std::move(*reply);
}

}  // namespace bridge
