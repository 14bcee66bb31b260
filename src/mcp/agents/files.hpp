#pragma once
// Reading and saving agent clients' configuration files: a backup of the old text, a temporary
// beside the real file, flushed to the device and renamed over it.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace mcp::agents {

struct NoFile {};
struct ReadError {
    std::string message;
};
using ReadResult = std::variant<std::string, NoFile, ReadError>;

// "Ayar dosyası okunamadı." for anything but a missing file; the cause goes to the log.
ReadResult read(const std::filesystem::path& path);

// Writes `text` over the file. `old_text` is the text read before (none for a new file: then no
// backup). Gives an error sentence ("Ayar dosyası yazılamadı.") or none.
std::optional<std::string> save(const std::filesystem::path& path, const std::string& text,
                                const std::optional<std::string>& old_text, bool is_private);

std::filesystem::path backup_path(const std::filesystem::path& path);

// A path as text for the web UI: bytes that are not UTF-8 replaced.
std::string display(const std::filesystem::path& path);

}  // namespace mcp::agents
