#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "framework/result.hpp"

namespace secrets {

// Replaces target through a sibling temporary ("<stem>.json.tmp"), mode 0600, synced before the
// rename, so a reader sees the old bytes or the new ones and never a part. Callers serialise writes
// of one target: two writers would share the temporary.
framework::Result<void> write_file(const std::filesystem::path& target, std::string_view bytes);

// "FileStore: " followed by the system's description of the error.
std::string file_error(const std::error_code& error);

}  // namespace secrets
