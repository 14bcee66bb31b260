#pragma once
// Serving the embedded web assets on the framework's custom scheme.
#include <optional>
#include <string>
#include <string_view>

#include "framework/context.hpp"
#include "framework/result.hpp"

namespace framework::assets {

struct Response {
    std::string key;                 // the table key that answered ("/index.html")
    std::string body;                // decompressed bytes
    std::string mime;                // Content-Type, with charset for text types
    std::optional<std::string> csp;  // Content-Security-Policy, only for ".html" keys
};

// Applies the lookup rules (trailing "/", percent-decoding, the ".html" / "/index.html" / index
// fallbacks) and decompresses the answer. Fails only when the table itself is broken.
Result<Response> serve(const Context& context, std::string_view request_path);

// The policy header for one HTML page key: the configured directives plus the page's digests.
std::string policy_for(const Context& context, std::string_view page_key);

// Content-Type for a key by its extension.
std::string mime_type(std::string_view key);

}  // namespace framework::assets
