#pragma once
// Saving the user's documents into the Downloads folder, never over an existing file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/app.hpp"
#include "framework/result.hpp"

namespace downloads {

enum class IoKind { InvalidInput, AlreadyExists, Os };

struct IoError {
    IoKind kind;
    std::string message;  // the display text
};

using Saved = std::variant<std::filesystem::path, IoError>;

// Creates a new file in folder named name, or "stem (n).ext" for the first free n from 2 to 999.
// Exclusive create: two savers of one name at once get two files. A failed write removes the
// partly written file.
Saved save_new(const std::filesystem::path& folder, const std::string& name, const framework::Bytes& bytes);

// The body of the command save_download: the raw body and the header "x-file-name" (standard
// Base64 of the UTF-8 name). Returns the saved path as text, or the error text.
framework::Result<std::string> save_download(const framework::Bytes& body, bool body_is_json,
                                             const std::optional<std::string>& file_name_header,
                                             const std::filesystem::path& downloads_dir);

// The XDG download directory (~/Downloads when none is configured), created when it is missing;
// "unknown path" when there is no home directory.
framework::Result<std::filesystem::path> downloads_dir();

// Strict Base64 (RFC 4648 standard alphabet, "=" exactly where the standard puts it, no stray
// bits); none for anything else.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace downloads
