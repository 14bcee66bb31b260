// URL checks of the HTTP facility, on the permission table's own URL normalisation, so that the
// facility and the table agree on what an address is; what is matched is what is sent.
#include "framework/http.hpp"
#include "framework/permissions.hpp"

// A setting of the build: empty in the shipped program, a test CA in the simulator build.
#ifndef KORVANE_HTTP_CA_FILE
#error "KORVANE_HTTP_CA_FILE must be defined by the build"
#endif

namespace framework::http {
namespace {

std::string_view host_of(std::string_view origin) {
    auto start = origin.find("://");
    auto host = start == std::string_view::npos ? origin : origin.substr(start + 3);
    if (host.starts_with("[")) return host.substr(0, host.find(']') + 1);
    return host.substr(0, host.find(':'));
}

}  // namespace

Result<std::string> normalize_url(std::string_view text) {
    auto normalized = permissions::normalize_url(text);
    if (!normalized) return fail("not an absolute http(s) URL");
    std::string url = std::move(*normalized);
    if (auto hash = url.find('#'); hash != std::string::npos) url.resize(hash);
    auto origin_end = origin_of(url).size();
    auto path = std::string_view(url).substr(origin_end, url.find('?', origin_end) - origin_end);
    if (path.find("%2F") != std::string_view::npos || path.find("%5C") != std::string_view::npos) {
        return fail("URL path hides a separator behind percent-encoding");
    }
    return url;
}

std::string origin_of(std::string_view normalized) {
    auto scheme_end = normalized.find("://");
    if (scheme_end == std::string_view::npos) return std::string(normalized);
    auto path_start = normalized.find_first_of("/?#", scheme_end + 3);
    return std::string(normalized.substr(0, path_start));
}

bool in_scope(const ClientOptions& options, std::string_view text) {
    auto url = normalize_url(text);
    if (!url) return false;
    if (!url->starts_with("https://")) {
        const std::string origin = origin_of(*url);
        const auto host = host_of(origin);
        bool loopback = host == "127.0.0.1" || host == "[::1]";
        if (!options.allow_loopback_http || !loopback) return false;
    }
    return permissions::url_in_scope(options.scope, *url);
}

bool allows_legacy_renegotiation(const ClientOptions& options, std::string_view normalized_url) {
    const auto& origin = options.legacy_renegotiation_origin;
    return !origin.empty() && origin.starts_with("https://") && origin_of(normalized_url) == origin;
}

ClientOptions options_from(const Context& context) {
    ClientOptions options;
    if (auto found = context.permissions.scopes.find("http/fetch"); found != context.permissions.scopes.end()) {
        options.scope = found->second;
    }
    if (!context.portal_origin.empty()) {
        if (auto origin = normalize_url(context.portal_origin + "/")) options.legacy_renegotiation_origin = origin_of(*origin);
    }
    options.ca_file = KORVANE_HTTP_CA_FILE;
    return options;
}

}  // namespace framework::http
