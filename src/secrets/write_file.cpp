#include "secrets/write_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace secrets {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// A name nobody can have planted in advance, so whatever an attacker placed beside the target (a
// link to another file, a FIFO) is never opened; a clash is simply skipped.
std::optional<std::filesystem::path> fresh_name(const std::filesystem::path& target) {
    unsigned char raw[8];
    if (::getentropy(raw, sizeof raw) != 0) return std::nullopt;
    static constexpr char digits[] = "0123456789abcdef";
    std::string suffix = ".";
    for (unsigned char b : raw) {
        suffix += digits[b >> 4];
        suffix += digits[b & 15];
    }
    auto temporary = target;
    temporary.replace_extension("json.tmp");
    temporary += suffix;
    return temporary;
}

// The temporary is closed whatever happens, and removed unless it became the target.
struct Temporary {
    std::filesystem::path path;
    int fd = -1;
    bool renamed = false;
    ~Temporary() {
        if (fd >= 0) ::close(fd);
        if (fd >= 0 && !renamed) ::unlink(path.c_str());
    }
};

}  // namespace

std::string file_error(const std::error_code& error) { return "FileStore: " + error.message(); }

framework::Result<void> write_file(const std::filesystem::path& target, std::string_view bytes) {
    if (target.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) return framework::fail(file_error(ec));
    }

    Temporary file;
    for (int attempt = 0; file.fd < 0; ++attempt) {
        auto name = fresh_name(target);
        if (!name) return framework::fail(file_error(last_error()));
        // Only a file this call creates is ever written: no link is followed, nothing old reused.
        int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && (errno != EEXIST || attempt == 15)) return framework::fail(file_error(last_error()));
        file.path = std::move(*name);
        file.fd = fd;
    }
    struct stat st{};
    if (::fstat(file.fd, &st) != 0) return framework::fail(file_error(last_error()));
    if (!S_ISREG(st.st_mode)) return framework::fail(file_error(std::make_error_code(std::errc::invalid_argument)));
    if (::fchmod(file.fd, 0600) != 0) return framework::fail(file_error(last_error()));

    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(file.fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return framework::fail(file_error(last_error()));
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(file.fd) != 0) return framework::fail(file_error(last_error()));
    if (::rename(file.path.c_str(), target.c_str()) != 0) return framework::fail(file_error(last_error()));
    file.renamed = true;
    return {};
}

}  // namespace secrets
