#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "framework/result.hpp"

namespace secrets {

// Replaces target through a new sibling temporary ("<stem>.json.tmp." and a random suffix, created
// exclusively, never through a link), mode 0600, synced before the rename, so a reader sees the old
// bytes or the new ones and never a part. A failed write removes its temporary. Two writers of one
// target never share a temporary; which of them wins is the callers' to order.
framework::Result<void> write_file(const std::filesystem::path& target, std::string_view bytes);

// "FileStore: " followed by the system's description of the error.
std::string file_error(const std::error_code& error);

}  // namespace secrets
