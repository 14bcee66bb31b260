#include "listener.hpp"

#include <unistd.h>

#include <array>
#include <charconv>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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

std::optional<std::uint32_t> hex32(std::string_view text) {
    std::uint32_t value = 0;
    if (text.empty() || text.size() > 8) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The kernel prints each 32-bit word of an address in host byte order; copying the word back
// into memory gives the address bytes in network order.
std::optional<std::vector<unsigned char>> address_bytes(std::string_view hex) {
    if (hex.size() != 8 && hex.size() != 32) return std::nullopt;
    std::vector<unsigned char> bytes;
    for (std::size_t at = 0; at < hex.size(); at += 8) {
        auto word = hex32(hex.substr(at, 8));
        if (!word) return std::nullopt;
        std::array<unsigned char, 4> part{};
        std::memcpy(part.data(), &*word, 4);
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

bool reaches_ipv4_loopback(const std::vector<unsigned char>& address) {
    static const std::vector<unsigned char> loopback{127, 0, 0, 1};
    static const std::vector<unsigned char> any{0, 0, 0, 0};
    if (address.size() == 4) return address == loopback || address == any;
    std::vector<unsigned char> mapped_prefix(10, 0);
    mapped_prefix.push_back(0xff);
    mapped_prefix.push_back(0xff);
    if (std::equal(address.begin(), address.end(), std::vector<unsigned char>(16, 0).begin())) return true;
    if (!std::equal(mapped_prefix.begin(), mapped_prefix.end(), address.begin())) return false;
    std::vector<unsigned char> v4(address.begin() + 12, address.end());
    return v4 == loopback || v4 == any;
}

struct Verdict {
    bool any_listener = false;
    bool foreign_listener = false;
};

void scan(std::string_view table, std::uint16_t port, unsigned uid, Verdict& verdict) {
    std::size_t at = 0;
    bool header = true;
    while (at < table.size()) {
        std::size_t end = table.find('\n', at);
        if (end == std::string_view::npos) end = table.size();
        std::string_view line = table.substr(at, end - at);
        at = end + 1;
        if (header) {  // column titles
            header = false;
            continue;
        }
        auto fields = fields_of(line);
        if (fields.size() < 8 || fields[3] != listen_state) continue;
        std::string_view local = fields[1];
        std::size_t colon = local.find(':');
        if (colon == std::string_view::npos) continue;
        auto local_port = hex32(local.substr(colon + 1));
        auto address = address_bytes(local.substr(0, colon));
        if (!local_port || *local_port != port || !address || !reaches_ipv4_loopback(*address)) continue;
        unsigned owner = 0;
        auto [ptr, error] = std::from_chars(fields[7].data(), fields[7].data() + fields[7].size(), owner);
        verdict.any_listener = true;
        if (error != std::errc{} || ptr != fields[7].data() + fields[7].size() || owner != uid) {
            verdict.foreign_listener = true;
        }
    }
}

std::optional<std::string> read_table(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

}  // namespace

bool listener_owned_by(std::string_view tcp, std::string_view tcp6, std::uint16_t port, unsigned uid) {
    Verdict verdict;
    scan(tcp, port, uid, verdict);
    scan(tcp6, port, uid, verdict);
    return verdict.any_listener && !verdict.foreign_listener;
}

bool loopback_listener_is_ours(std::uint16_t port) {
    auto tcp = read_table("/proc/net/tcp");
    if (!tcp) return false;
    // A machine without IPv6 has no tcp6 table; that hides no listener.
    auto tcp6 = read_table("/proc/net/tcp6");
    return listener_owned_by(*tcp, tcp6 ? *tcp6 : std::string(), port, static_cast<unsigned>(geteuid()));
}

}  // namespace bridge
