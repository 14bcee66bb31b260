/*
 * Turns a request body and a Base64 header into a new file on disk. save_download checks and
 * decodes the name, then hands it to save_new, which refuses names that are not plain and tries
 * numbered candidates until an exclusive create succeeds. Errors travel as IoError up to
 * save_download, which passes on only the message. No list of used names is kept: the file system
 * alone decides what is free. The folder must exist before save_new runs, and downloads_dir is the
 * function that creates it.
 */
#include "downloads/downloads.hpp"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace downloads {
namespace {

namespace fs = std::filesystem;

constexpr int LAST_COPY = 999;

// g_utf8_validate reports a NUL inside the given length as invalid, so the text is checked in the
// pieces between NULs. "a\0b" therefore passes here as "a" and "b" and is refused later by
// plain_file_name, with a message that shows the name.
bool utf8_valid(std::string_view text) {
    while (true) {
        auto nul = text.find('\0');
        auto piece = text.substr(0, nul);
        if (!g_utf8_validate(piece.data(), static_cast<gssize>(piece.size()), nullptr)) return false;
        if (nul == std::string_view::npos) return true;
        text.remove_prefix(nul + 1);
    }
}

// The file name was checked as UTF-8, but the folder's part of the path may hold other bytes.
// Those are replaced by U+FFFD, so the returned text is for display and need not open the file.
// g_utf8_make_valid allocates its result, hence the copy and the g_free.
std::string lossy_utf8(const std::string& bytes) {
    if (bytes.find('\0') == std::string::npos) {
        gchar* valid = g_utf8_make_valid(bytes.c_str(), static_cast<gssize>(bytes.size()));
        std::string out(valid);
        g_free(valid);
        return out;
    }
    return bytes;  // paths never hold NUL
}

IoError os_error(int code) {
    return {IoKind::Os, std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"};
}

// The name between double quotes with quotes, backslashes and control characters escaped, so
// that a refused name shows exactly what arrived.
std::string quoted(const std::string& name) {
    static constexpr char hex[] = "0123456789abcdef";
    auto escape_code = [](unsigned code) {
        std::string digits;
        do {
            digits.insert(digits.begin(), hex[code % 16]);
            code /= 16;
        } while (code);
        return "\\u{" + digits + "}";
    };
    std::string out = "\"";
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        switch (c) {
            // These continues belong to the for loop, so a character escaped here skips the tests
            // below the switch.
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            case '\0': out += "\\0"; continue;
            default: break;
        }
        if (c < 0x20 || c == 0x7f) {
            out += escape_code(c);
        } else if (c == 0xc2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(name[i + 1]) <= 0x9f) {
            out += escape_code(static_cast<unsigned char>(name[++i]));  // C1 control characters
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Refusing a leading dot covers "." and ".." as well as hidden files; refusing the slash keeps the
// file directly in the folder.
bool plain_file_name(const std::string& name) {
    // The length 3 is needed: built from the pointer alone, the view would end at the leading NUL
    // and refuse nothing.
    static constexpr std::string_view refused("\0/\\", 3);
    return !name.empty() && name.front() != '.' && name.find_first_of(refused) == std::string::npos;
}

// The longest prefix of text within budget bytes that ends on a character boundary.
std::string cut_at_character(const std::string& text, std::size_t budget) {
    if (text.size() <= budget) return text;
    // text[end] is the first byte to be dropped. While it is a continuation byte the cut would
    // split a character, so it moves back: "aé" has 3 bytes, and a budget of 2 gives "a".
    std::size_t end = budget;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
    return text.substr(0, end);
}

// The name for attempt n (the name itself for 1), its stem shortened so that the whole name fits
// the folder's limit on a name's bytes. An "extension" that leaves no room is part of the stem.
std::string candidate_name(const std::string& name, int n, std::size_t limit) {
    // Only the last dot starts the extension, so attempt 2 for "a.tar.gz" is "a.tar (2).gz".
    auto number = n == 1 ? std::string() : " (" + std::to_string(n) + ")";
    auto dot = name.rfind('.');
    std::string stem = name, extension;
    if (dot != std::string::npos && dot != 0) {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    constexpr std::size_t kLongestCharacter = 4;
    // Keeps room for at least one stem character of up to 4 bytes. With a limit of 255 and " (2)",
    // an extension of 247 bytes stays and one of 248 becomes part of the stem. The longest number,
    // " (999)", takes 6 bytes, and the subtraction below needs a limit no smaller than that.
    if (extension.size() + number.size() + kLongestCharacter > limit) {
        stem = name;
        extension.clear();
    }
    return cut_at_character(stem, limit - number.size() - extension.size()) + number + extension;
}

std::size_t name_limit(const fs::path& folder) {
    // pathconf gives -1 both on failure and when there is no limit; either way 255 is used.
    long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

std::optional<IoError> write_all(int fd, const framework::Bytes& bytes) {
    const auto* data = bytes.data();
    std::size_t left = bytes.size();
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An empty
    // body skips the loop and counts as success, leaving an empty file.
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() % 4 != 0) return std::nullopt;
    // At most two "=" count as padding; a third stays in the range of the loop and is refused
    // there, as in "====". Empty text decodes to an empty string, which save_new then refuses as a
    // name.
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        auto at = alphabet.find(text[i]);
        if (at == std::string_view::npos) return std::nullopt;  // also a "=" anywhere but the end
        bits = (bits << 6) | static_cast<std::uint32_t>(at);
        if (++count == 4) {
            out.push_back(static_cast<char>(bits >> 16));
            out.push_back(static_cast<char>(bits >> 8));
            out.push_back(static_cast<char>(bits));
            bits = 0;
            count = 0;
        }
    }
    // What is left must be the last group's bytes with the unused low bits zero.
    if (count == 2) {
        // Two characters carry 12 bits, one byte and 4 spare. "TQ==" gives 1232, whose low 4 bits
        // are zero, and 1232 >> 4 is 77, "M"; "TR==" gives 1233 and is refused.
        if (bits & 0xf) return std::nullopt;
        out.push_back(static_cast<char>(bits >> 4));
    } else if (count == 3) {
        // Three characters carry 18 bits, two bytes and 2 spare: "TWE=" becomes "Ma".
        if (bits & 0x3) return std::nullopt;
        out.push_back(static_cast<char>(bits >> 10));
        out.push_back(static_cast<char>(bits >> 2));
    } else if (count != 0) {
        return std::nullopt;
    }
    return out;
}

Saved save_new(const fs::path& folder, const std::string& name, const framework::Bytes& bytes) {
    if (!plain_file_name(name)) return IoError{IoKind::InvalidInput, "not a plain file name: " + quoted(name)};
    const auto limit = name_limit(folder);
    for (int n = 1; n <= LAST_COPY; ++n) {
        auto candidate = folder / candidate_name(name, n, limit);
        // O_EXCL makes the name check and the creation one step; it also refuses any symbolic link.
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Only a taken name is worth another number; an error such as a missing folder would
            // meet the next candidate too.
            if (errno == EEXIST) continue;
            return os_error(errno);
        }
        auto failed = write_all(fd, bytes);
        // close may report a write error that was delayed, so it counts as a failure, but an
        // earlier error from write_all is kept. The error is stored before unlink, which may
        // change errno.
        if (::close(fd) != 0 && !failed) failed = os_error(errno);
        if (failed) {
            ::unlink(candidate.c_str());
            return *failed;
        }
        return candidate;
    }
    return IoError{IoKind::AlreadyExists,
                   name + " and its numbered copies up to " + std::to_string(LAST_COPY) + " exist"};
}

framework::Result<std::string> save_download(const framework::Bytes& body, bool body_is_json,
                                             const std::optional<std::string>& file_name_header,
                                             const fs::path& downloads_dir) {
    if (body_is_json) return framework::fail("expected the file's bytes");
    if (!file_name_header) return framework::fail("missing file name");
    // Tab and space pass this test but are not in the Base64 alphabet, so decode_base64 refuses
    // them with the same message.
    for (unsigned char c : *file_name_header)
        if (!(c == '\t' || (c >= 32 && c <= 126))) return framework::fail("missing file name");
    auto name = decode_base64(*file_name_header);
    if (!name || !utf8_valid(*name)) return framework::fail("missing file name");

    auto saved = save_new(downloads_dir, *name, body);
    if (auto* error = std::get_if<IoError>(&saved)) return framework::fail(error->message);
    return lossy_utf8(std::get<fs::path>(saved).string());
}

framework::Result<fs::path> downloads_dir() {
    fs::path dir;
    // GLib owns this string, so it is copied into the path and not freed.
    if (const gchar* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) {
        dir = configured;
    } else {
        const gchar* home = g_get_home_dir();
        if (!home || !*home) return framework::fail("unknown path");
        dir = fs::path(home) / "Downloads";
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return framework::fail(os_error(ec.value()).message);
    return dir;
}

}  // namespace downloads
