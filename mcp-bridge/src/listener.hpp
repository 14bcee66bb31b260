#pragma once
// Who owns the socket that listens on a loopback port. The bearer token is only ever sent to a
// listener of this user: on a shared machine another user could bind the port first.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace bridge {

struct Listener {
    std::vector<unsigned char> address;  // 4 or 16 bytes, network order
    std::uint16_t port = 0;
    unsigned uid = 0;
};

// The listening TCP sockets in the text of /proc/net/tcp or /proc/net/tcp6.
std::vector<Listener> listeners_in_table(std::string_view table);
// The same from the kernel's socket diagnostics (netlink), which lists only listening sockets and
// stays fast on a machine with many connections; nothing when that interface is not available.
std::optional<std::vector<Listener>> kernel_listeners();
// From /proc/net/tcp and /proc/net/tcp6; nothing when the IPv4 table cannot be read.
std::optional<std::vector<Listener>> proc_listeners();

// The owner of the listening socket that a connection to 127.0.0.1:port over the loopback
// interface would reach now, found by the kernel's own lookup for such a connection (IPv4 and
// dual-stack IPv6 sockets alike) instead of a walk over every listener; nothing when no socket
// was found or the kernel does not answer such a question.
std::optional<unsigned> kernel_loopback_owner(std::uint16_t port);

// True when at least one socket listens for connections to 127.0.0.1:port (bound to it, to the
// wildcard address, or to their IPv4-mapped IPv6 forms) and every such socket belongs to uid.
bool listener_owned_by(const std::vector<Listener>& listeners, std::uint16_t port, unsigned uid);

// For the live sockets and the effective user of this process; false when they cannot be read.
// The kernel's lookup answers at once when it finds the socket; without an answer the full list of
// listeners decides as listener_owned_by does.
bool loopback_listener_is_ours(std::uint16_t port);

}  // namespace bridge
