// URL checks of the HTTP facility. The URL is parsed by libcurl's own parser (the same one that
// later sends it), so what is matched is what is fetched.
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "framework/http.hpp"

namespace framework::http {
namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::optional<std::string> part(CURLU* url, CURLUPart which) {
    char* value = nullptr;
    if (curl_url_get(url, which, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
    std::string text(value);
    curl_free(value);
    return text;
}

bool is_loopback_host(std::string_view host) {
    return host == "127.0.0.1" || host == "[::1]";
}

bool matches(std::string_view pattern, std::string_view url) {
    if (!pattern.empty() && pattern.back() == '*') {
        auto prefix = pattern.substr(0, pattern.size() - 1);
        return url.substr(0, prefix.size()) == prefix;
    }
    return url == pattern;
}

}  // namespace

Result<std::string> normalize_url(std::string_view text) {
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7f || c == '\\') return fail("URL contains a space, a control character or a backslash");
    }
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url) return fail("out of memory");
    std::string owned(text);
    if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), 0) != CURLUE_OK) return fail("URL does not parse");
    auto scheme = part(url.get(), CURLUPART_SCHEME);
    auto host = part(url.get(), CURLUPART_HOST);
    auto path = part(url.get(), CURLUPART_PATH);
    if (!scheme || !host || !path) return fail("URL has no scheme, host or path");
    std::string s = lower(*scheme);
    if (s != "https" && s != "http") return fail("only http(s) URLs");
    if (part(url.get(), CURLUPART_USER)) return fail("URL carries user information");
    // A separator or dot-segment behind percent-encoding would be resolved by the server, after
    // the scope was checked against the unresolved form.
    std::string lowered_path = lower(*path);
    for (std::string_view hidden : {"%2e", "%2f", "%5c"}) {
        if (lowered_path.find(hidden) != std::string::npos) return fail("URL path hides a separator or a dot-segment");
    }
    std::string normalized = s + "://" + lower(*host);
    if (auto port = part(url.get(), CURLUPART_PORT)) {
        bool standard = (s == "https" && *port == "443") || (s == "http" && *port == "80");
        if (!standard) normalized += ":" + *port;
    }
    normalized += *path;
    if (auto query = part(url.get(), CURLUPART_QUERY)) normalized += "?" + *query;
    return normalized;
}

std::string origin_of(std::string_view normalized) {
    auto scheme_end = normalized.find("://");
    if (scheme_end == std::string_view::npos) return std::string(normalized);
    auto path_start = normalized.find('/', scheme_end + 3);
    return std::string(normalized.substr(0, path_start));
}

bool in_scope(const UrlScope& scope, std::string_view text) {
    auto url = normalize_url(text);
    if (!url) return false;
    const std::string& u = *url;
    if (u.rfind("https://", 0) != 0) {
        auto origin = origin_of(u);
        auto host_start = origin.find("://") + 3;
        auto host = origin.substr(host_start);
        if (host.rfind("[::1]", 0) == 0) host = "[::1]";
        else host = host.substr(0, host.find(':'));
        if (!scope.allow_loopback_http || !is_loopback_host(host)) return false;
    }
    for (const auto& pattern : scope.deny) {
        if (matches(pattern, u)) return false;
    }
    return std::any_of(scope.allow.begin(), scope.allow.end(), [&](const std::string& p) { return matches(p, u); });
}

bool allows_legacy_renegotiation(const ClientOptions& options, std::string_view normalized_url) {
    const auto& origin = options.legacy_renegotiation_origin;
    return !origin.empty() && origin.rfind("https://", 0) == 0 && origin_of(normalized_url) == origin;
}

ClientOptions options_from(const Context& context) {
    ClientOptions options;
    auto found = context.permissions.scopes.find("http/fetch");
    if (found != context.permissions.scopes.end()) {
        for (const auto& entry : found->second.allow) {
            if (entry.kind == ScopeEntry::Kind::Url) options.scope.allow.push_back(entry.pattern);
        }
        for (const auto& entry : found->second.deny) {
            if (entry.kind == ScopeEntry::Kind::Url) options.scope.deny.push_back(entry.pattern);
        }
    }
    if (!context.portal_origin.empty()) {
        auto origin = normalize_url(context.portal_origin + "/");
        if (origin) options.legacy_renegotiation_origin = origin_of(*origin);
    }
    return options;
}

}  // namespace framework::http
