#pragma once
// Who owns the socket that listens on a loopback port. The bearer token is only ever sent to a
// listener of this user: on a shared machine another user could bind the port first.

#include <cstdint>
#include <string_view>

namespace bridge {

// Reads the kernel's socket tables (the text of /proc/net/tcp and /proc/net/tcp6). True when at
// least one listening socket takes connections to 127.0.0.1:port (bound to it, to the wildcard
// address, or to their IPv4-mapped IPv6 forms) and every such socket belongs to uid.
bool listener_owned_by(std::string_view tcp, std::string_view tcp6, std::uint16_t port, unsigned uid);

// The same for the live tables and the effective user of this process; false when the tables
// cannot be read.
bool loopback_listener_is_ours(std::uint16_t port);

}  // namespace bridge
