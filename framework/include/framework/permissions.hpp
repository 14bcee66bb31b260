#pragma once
// The one grant of the application, checked before any command or facility operation runs.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "framework/context.hpp"

namespace framework::permissions {

// The origin of pages served from the embedded assets.
inline constexpr std::string_view kAssetOrigin = "korvane://localhost";

// True when the operation is granted to that window label for a call from a frame of that origin
// (the frame that made the call, not the top page it sits in).
bool allowed(const Permissions& table, std::string_view window_label, std::string_view page_origin,
             std::string_view operation);

// URL scope check: the URL is parsed and normalised (scheme and host lower-cased, default port
// dropped, dot-segments resolved, percent-encoding of unreserved characters decoded) before the
// patterns are matched; anything that does not parse is refused.
bool url_in_scope(const Scope& scope, std::string_view url);

// Path scope check: "$DOWNLOAD" in a pattern stands for download_dir; the path is made absolute and
// canonical (symlinks resolved as far as the path exists, ".." removed) before matching. Gives that
// canonical path when it is allowed: the caller acts on it, never on the text it was given, which
// other code would resolve differently (GIO removes ".." as text, the kernel after links).
std::optional<std::filesystem::path> path_in_scope(const Scope& scope, const std::filesystem::path& path,
                                                   const std::filesystem::path& download_dir);

// Normalised form of an absolute http(s) URL; nullopt when it does not parse.
std::optional<std::string> normalize_url(std::string_view url);

}  // namespace framework::permissions
