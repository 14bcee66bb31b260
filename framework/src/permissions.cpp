/*
 * Decides whether a page operation, a URL or a file path is permitted. A URL or path is first
 * reduced to one canonical spelling, then compared with scope entries whose patterns go through
 * the same reduction, so a detour such as a dot-segment does not change the answer. Deny entries
 * are tested before allow entries, and input that cannot be reduced or that no allow entry matches
 * is refused. Nothing here keeps state between calls.
 */
#include "framework/permissions.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

namespace framework::permissions {
namespace {

namespace fs = std::filesystem;

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool unreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// Percent-escapes of unreserved characters are the same URL as the characters themselves
// ("%2e%2e" is ".."), so they are decoded before dot-segments are resolved; every other escape
// keeps its meaning and only gets upper-case digits.
std::optional<std::string> normalize_escapes(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hex_value(text[i + 1]);
        const int low = hex_value(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // For "%7e", 7 * 16 + 14 = 126 is "~", which is unreserved and is written plainly; "%2f"
        // gives 47, a slash, and stays as "%2F" so that it cannot become a path separator.
        const auto value = static_cast<unsigned char>(high * 16 + low);
        if (unreserved(value)) {
            out += static_cast<char>(value);
        } else {
            out += '%';
            out += kHex[high];
            out += kHex[low];
        }
        i += 2;
    }
    return out;
}

// The path must start with "/", since its first character is dropped unread. The segments are
// rebuilt as a stack: ".." pops the previous one, or nothing at the root, so "/a/b/../c" gives
// "/a/c" and "/../x" gives "/x". Empty segments are kept, so "/a//b" stays as it is.
std::string remove_dot_segments(std::string_view path) {
    std::vector<std::string_view> kept;
    std::vector<std::string_view> segments;
    path.remove_prefix(1);  // the leading "/"
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        segments.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const bool last = i + 1 == segments.size();
        if (segments[i] == ".") {
            // A final dot-segment names a directory, so an empty segment keeps the trailing slash:
            // "/a/." becomes "/a/", and so does "/a/b/..".
            if (last) kept.push_back("");
        } else if (segments[i] == "..") {
            if (!kept.empty()) kept.pop_back();
            if (last) kept.push_back("");
        } else {
            kept.push_back(segments[i]);
        }
    }
    std::string out;
    for (std::string_view segment : kept) {
        out += '/';
        out += segment;
    }
    return out.empty() ? "/" : out;
}

// Brackets mark an IPv6 literal such as "[::1]". Only the characters are checked, not whether the
// address or name is well formed.
bool valid_host(std::string_view host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        return std::all_of(host.begin() + 1, host.end() - 1,
                           [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; });
    }
    return std::all_of(host.begin(), host.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_'; });
}

bool url_entry_matches(const ScopeEntry& entry, const std::string& url) {
    if (entry.kind != ScopeEntry::Kind::Url) return false;
    std::string_view pattern = entry.pattern;
    const bool wildcard = !pattern.empty() && pattern.back() == '*';
    if (wildcard) pattern.remove_suffix(1);
    // The pattern is normalised like the URL, so "https://host*" cannot reach "https://host.evil/".
    const auto normalized = normalize_url(pattern);
    if (!normalized) return false;
    return wildcard ? url.starts_with(*normalized) : url == *normalized;
}

std::optional<fs::path> canonical_form(const fs::path& path) {
    // A NUL would end the name early in system calls, so the checked path and the opened one could
    // differ.
    if (path.empty() || path.native().find('\0') != std::string::npos) return std::nullopt;
    std::error_code error;
    fs::path absolute = path.is_absolute() ? path : fs::absolute(path, error);
    if (error) return std::nullopt;
    // weakly_canonical resolves symbolic links in the part that exists and accepts a missing
    // remainder, so a file about to be created can be checked too.
    fs::path canonical = fs::weakly_canonical(absolute, error);
    if (error) return std::nullopt;
    canonical = canonical.lexically_normal();
    // "/a/b/" and "/a/b" name the same file.
    if (!canonical.has_filename() && canonical.has_parent_path() && canonical != canonical.root_path())
        canonical = canonical.parent_path();
    return canonical;
}

// Walks both paths component by component, so "/a/bc" is not inside "/a/b" although the text
// matches. The base itself does not count as inside: the path must have at least one component
// left over.
bool strictly_inside(const fs::path& path, const fs::path& base) {
    auto p = path.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++p) {
        if (p == path.end() || *p != *b) return false;
    }
    return p != path.end();
}

bool path_entry_matches(const ScopeEntry& entry, const fs::path& path, const fs::path& download_dir) {
    if (entry.kind != ScopeEntry::Kind::Path) return false;
    std::string pattern = entry.pattern;
    constexpr std::string_view kDownload = "$DOWNLOAD";
    if (pattern.starts_with(kDownload)) {
        if (download_dir.empty()) return false;
        const std::string rest = pattern.substr(kDownload.size());
        // Only "$DOWNLOAD" alone or followed by a slash is the placeholder, so "$DOWNLOADS/x" is
        // not taken for it.
        if (!rest.empty() && rest.front() != '/') return false;
        pattern = download_dir.string() + rest;
    }
    if (pattern.ends_with("/*")) {
        const auto base = canonical_form(pattern.substr(0, pattern.size() - 2));
        return base && strictly_inside(path, *base);
    }
    if (pattern.ends_with("*")) {
        const auto base = canonical_form(fs::path(pattern.substr(0, pattern.size() - 1)).parent_path());
        if (!base) return false;
        const std::string prefix = (*base / fs::path(pattern.substr(0, pattern.size() - 1)).filename()).string();
        return path.string().starts_with(prefix);
    }
    const auto exact = canonical_form(pattern);
    return exact && *exact == path;
}

}  // namespace

// The window, the page's origin and the operation must all fit. A table without a window name
// permits nothing, not even for an empty label.
bool allowed(const Permissions& table, std::string_view window_label, std::string_view page_origin,
             std::string_view operation) {
    if (table.window.empty() || window_label != table.window) return false;
    if (page_origin != kAssetOrigin) return false;
    return table.operations.contains(std::string(operation));
}

std::optional<std::string> normalize_url(std::string_view url) {
    for (unsigned char c : url) {
        // Whitespace, controls, non-ASCII and backslashes are read differently by different URL
        // parsers; a URL that needs them is refused rather than guessed at.
        if (c <= 0x20 || c >= 0x7f || c == '\\') return std::nullopt;
    }
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string scheme = lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    std::string_view rest = url.substr(colon + 1);
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);

    const std::size_t authority_end = std::min(rest.size(), rest.find_first_of("/?#"));
    const std::string_view authority = rest.substr(0, authority_end);
    const std::string_view tail = rest.substr(authority_end);
    // "https://portal@evil/" goes to evil; no allowed address carries user information.
    if (authority.find('@') != std::string_view::npos) return std::nullopt;

    std::string_view host = authority;
    std::string_view port;
    const std::size_t bracket = authority.rfind(']');
    const std::size_t port_colon = authority.rfind(':');
    // A colon inside brackets belongs to the address: "[::1]" has no port, while in "[::1]:8080"
    // the last colon comes after the bracket.
    if (port_colon != std::string_view::npos && (bracket == std::string_view::npos || port_colon > bracket)) {
        host = authority.substr(0, port_colon);
        port = authority.substr(port_colon + 1);
    }
    const std::string host_lower = lower(host);
    if (!valid_host(host_lower)) return std::nullopt;
    if (host_lower.front() != '[' && host_lower.find(':') != std::string::npos) return std::nullopt;

    std::string port_text;
    if (!port.empty()) {
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
            return std::nullopt;
        const unsigned long number = std::stoul(std::string(port));
        if (number > 65535) return std::nullopt;
        const unsigned long default_port = scheme == "https" ? 443 : 80;
        if (number != default_port) port_text = ":" + std::to_string(number);
    }

    const std::size_t path_end = std::min(tail.size(), tail.find_first_of("?#"));
    auto path = normalize_escapes(tail.substr(0, path_end));
    auto after = normalize_escapes(tail.substr(path_end));
    if (!path || !after) return std::nullopt;
    const std::string resolved = path->empty() ? "/" : remove_dot_segments(*path);
    return scheme + "://" + host_lower + port_text + resolved + *after;
}

bool url_in_scope(const Scope& scope, std::string_view url) {
    const auto normalized = normalize_url(url);
    if (!normalized) return false;
    const auto matches = [&](const ScopeEntry& entry) { return url_entry_matches(entry, *normalized); };
    if (std::any_of(scope.deny.begin(), scope.deny.end(), matches)) return false;
    return std::any_of(scope.allow.begin(), scope.allow.end(), matches);
}

// Returns the canonical path rather than a yes, so the caller can use the path that was checked
// instead of the spelling it passed in.
std::optional<fs::path> path_in_scope(const Scope& scope, const fs::path& path, const fs::path& download_dir) {
    const auto canonical = canonical_form(path);
    if (!canonical) return std::nullopt;
    const auto matches = [&](const ScopeEntry& entry) { return path_entry_matches(entry, *canonical, download_dir); };
    if (std::any_of(scope.deny.begin(), scope.deny.end(), matches)) return std::nullopt;
    if (!std::any_of(scope.allow.begin(), scope.allow.end(), matches)) return std::nullopt;
    return canonical;
}

}  // namespace framework::permissions
