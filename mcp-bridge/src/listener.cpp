#include "listener.hpp"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace bridge {
namespace {

constexpr std::string_view listen_state = "0A";

std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        if (end > at) fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

template <typename Number>
std::optional<Number> number(std::string_view text, int base) {
    Number value{};
    if (text.empty()) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The kernel prints each 32-bit word of an address in host byte order; copying the word back
// into memory gives the address bytes in network order.
std::optional<std::vector<unsigned char>> address_bytes(std::string_view hex) {
    if (hex.size() != 8 && hex.size() != 32) return std::nullopt;
    std::vector<unsigned char> bytes;
    for (std::size_t at = 0; at < hex.size(); at += 8) {
        auto word = number<std::uint32_t>(hex.substr(at, 8), 16);
        if (!word) return std::nullopt;
        std::array<unsigned char, 4> part{};
        std::memcpy(part.data(), &*word, 4);
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

bool takes_ipv4_loopback(const std::vector<unsigned char>& address) {
    static const std::vector<unsigned char> loopback{127, 0, 0, 1}, any{0, 0, 0, 0};
    if (address.size() == 4) return address == loopback || address == any;
    if (address.size() != 16) return false;
    if (std::all_of(address.begin(), address.end(), [](unsigned char b) { return b == 0; })) return true;
    static const std::vector<unsigned char> mapped{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (!std::equal(mapped.begin(), mapped.end(), address.begin())) return false;
    std::vector<unsigned char> v4(address.begin() + 12, address.end());
    return v4 == loopback || v4 == any;
}

std::optional<std::string> read_table(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

// A question to the kernel's TCP socket diagnostics.
struct DiagRequest {
    nlmsghdr header;
    inet_diag_req_v2 request;
};

DiagRequest tcp_diag_request(int family, __u16 flags, __u32 states) {
    DiagRequest message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = flags;
    message.request.sdiag_family = static_cast<__u8>(family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = states;
    return message;
}

bool ask_kernel(int fd, const DiagRequest& message) {
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return ::sendto(fd, &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) >= 0;
}

// One dump of the listening TCP sockets of one address family over fd; false when it fails.
bool dump_listeners(int fd, int family, std::vector<Listener>& into) {
    if (!ask_kernel(fd, tcp_diag_request(family, NLM_F_REQUEST | NLM_F_DUMP, 1U << TCP_LISTEN))) return false;
    alignas(nlmsghdr) char buffer[32768];
    for (;;) {
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        auto* header = reinterpret_cast<nlmsghdr*>(buffer);
        int left = static_cast<int>(got);
        for (; NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_DONE) return true;
            if (header->nlmsg_type == NLMSG_ERROR) return false;
            const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            Listener listener;
            const auto* source = reinterpret_cast<const unsigned char*>(socket->id.idiag_src);
            listener.address.assign(source, source + (family == AF_INET ? 4 : 16));
            listener.port = ntohs(socket->id.idiag_sport);
            listener.uid = socket->idiag_uid;
            into.push_back(std::move(listener));
        }
    }
    return false;
}

struct Closing {
    int fd;
    ~Closing() {
        if (fd >= 0) ::close(fd);
    }
};

// The loopback device has index 1 in every network namespace.
constexpr __u32 loopback_index = 1;

// A socket diagnostics socket kept open by each thread for its lookups: making one costs more
// than the lookup itself. A socket that misbehaved once is closed and made afresh.
class LookupSocket {
public:
    ~LookupSocket() { reset(); }
    int get() {
        if (fd_ >= 0) return fd_;
        fd_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
        // The kernel answers before sendto returns; the timeout only guards against a kernel
        // that never does.
        timeval timeout{1, 0};
        if (fd_ >= 0 && ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) reset();
        return fd_;
    }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    __u32 next_sequence() { return ++sequence_; }

private:
    int fd_ = -1;
    __u32 sequence_ = 0;
};

thread_local LookupSocket lookup_socket;

}  // namespace

std::vector<Listener> listeners_in_table(std::string_view table) {
    std::vector<Listener> listeners;
    std::size_t at = table.find('\n');  // the first line holds the column titles
    while (at != std::string_view::npos && at < table.size()) {
        std::size_t start = at + 1;
        at = table.find('\n', start);
        auto fields = fields_of(table.substr(start, at == std::string_view::npos ? at : at - start));
        if (fields.size() < 8 || fields[3] != listen_state) continue;
        std::string_view local = fields[1];
        std::size_t colon = local.find(':');
        if (colon == std::string_view::npos) continue;
        auto port = number<std::uint16_t>(local.substr(colon + 1), 16);
        auto address = address_bytes(local.substr(0, colon));
        auto uid = number<unsigned>(fields[7], 10);
        if (!port || !address || !uid) continue;
        listeners.push_back(Listener{std::move(*address), *port, *uid});
    }
    return listeners;
}

std::optional<std::vector<Listener>> kernel_listeners() {
    // One socket for both dumps: each dump reads to its own end before the next is asked for.
    Closing diag{::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)};
    if (diag.fd < 0) return std::nullopt;
    std::vector<Listener> listeners;
    if (!dump_listeners(diag.fd, AF_INET, listeners)) return std::nullopt;
    std::vector<Listener> ipv6;
    bool ipv6_dumped = dump_listeners(diag.fd, AF_INET6, ipv6);
    if (ipv6_dumped) {
        listeners.insert(listeners.end(), ipv6.begin(), ipv6.end());
    } else if (auto tcp6 = read_table("/proc/net/tcp6")) {
        ipv6 = listeners_in_table(*tcp6);
        listeners.insert(listeners.end(), ipv6.begin(), ipv6.end());
    }  // else a kernel without IPv6, which hides no listener there
    return listeners;
}

std::optional<std::vector<Listener>> proc_listeners() {
    auto tcp = read_table("/proc/net/tcp");
    if (!tcp) return std::nullopt;
    auto listeners = listeners_in_table(*tcp);
    if (auto tcp6 = read_table("/proc/net/tcp6")) {
        auto ipv6 = listeners_in_table(*tcp6);
        listeners.insert(listeners.end(), ipv6.begin(), ipv6.end());
    }
    return listeners;
}

std::optional<unsigned> kernel_loopback_owner(std::uint16_t port) {
    int fd = lookup_socket.get();
    if (fd < 0) return std::nullopt;
    // One socket looked up, not a dump, whatever its state.
    DiagRequest message = tcp_diag_request(AF_INET, NLM_F_REQUEST, ~0U);
    message.header.nlmsg_seq = lookup_socket.next_sequence();
    // Looked up as the kernel does for a packet from 0.0.0.0:0 arriving on the loopback device for
    // 127.0.0.1:port: no connection has that peer, so the answer is the listener that takes it.
    message.request.id.idiag_src[0] = htonl(INADDR_LOOPBACK);
    message.request.id.idiag_sport = htons(port);
    message.request.id.idiag_if = loopback_index;
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (!ask_kernel(fd, message)) {
        lookup_socket.reset();
        return std::nullopt;
    }
    alignas(nlmsghdr) char buffer[8192];
    for (;;) {
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            lookup_socket.reset();
            return std::nullopt;
        }
        int left = static_cast<int>(got);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_seq != message.header.nlmsg_seq) continue;  // left over from an earlier question
            // An error is also what a kernel without TCP diagnostics says: the caller asks otherwise.
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                return std::nullopt;
            }
            const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            if (socket->idiag_state != TCP_LISTEN || ntohs(socket->id.idiag_sport) != port) return std::nullopt;
            return socket->idiag_uid;
        }
    }
}

bool listener_owned_by(const std::vector<Listener>& listeners, std::uint16_t port, unsigned uid) {
    bool any = false;
    for (const auto& listener : listeners) {
        if (listener.port != port || !takes_ipv4_loopback(listener.address)) continue;
        if (listener.uid != uid) return false;
        any = true;
    }
    return any;
}

bool loopback_listener_is_ours(std::uint16_t port) {
    auto uid = static_cast<unsigned>(::geteuid());
    if (auto owner = kernel_loopback_owner(port)) return *owner == uid;
    auto listeners = kernel_listeners();
    if (!listeners) listeners = proc_listeners();
    return listeners && listener_owned_by(*listeners, port, uid);
}

}  // namespace bridge
