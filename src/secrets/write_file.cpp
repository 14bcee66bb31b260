#include "secrets/write_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace secrets {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// Closes the temporary whatever happens after it was opened.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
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
    auto temporary = target;
    temporary.replace_extension("json.tmp");

    Fd file;
    file.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file.fd < 0) return framework::fail(file_error(last_error()));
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
    if (::rename(temporary.c_str(), target.c_str()) != 0) return framework::fail(file_error(last_error()));
    return {};
}

}  // namespace secrets
