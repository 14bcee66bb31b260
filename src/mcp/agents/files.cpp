/*
 * Reads a configuration file whole and replaces one by rename, so that its name leads to the old
 * text or the new one. save hands the work to save_checked, which follows a link to the real file,
 * creates the directory, writes the backup and then the new text; write_replace does both writes
 * through a temporary. Failures travel up as a WriteFailure holding the cause, which goes to the
 * log, while the caller gets one fixed sentence for the user.
 */
#include "mcp/agents/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "framework/log.hpp"
#include "mcp/agents/edit.hpp"

namespace mcp::agents {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view log_target = "korvane_lib::mcp::agents";

std::string system_text(int err) { return std::strerror(err); }

void warn(std::string_view what, const fs::path& path, const std::string& cause) {
    framework::log::warn(log_target, std::string(what) + " " + display(path) + ": " + cause);
}

// write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on from
// done until all the text is out.
bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

struct WriteFailure {
    std::string cause;
};

// Opens a file of our own for writing without following a symbolic link planted in its place.
int open_own(const fs::path& path, mode_t mode) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
}

// `keep`: the old file's permission bits, or -1 when there was no old file.
std::optional<WriteFailure> write_replace(const fs::path& target, const std::string& text, mode_t mode, int keep) {
    // The temporary lies in the target's own directory, since rename cannot cross file systems.
    fs::path tmp = target;
    tmp += ".korvane-tmp";
    int fd = open_own(tmp, mode);
    if (fd < 0) return WriteFailure{system_text(errno)};
    // fsync comes before the rename, so the data is flushed before the real name leads to it.
    // fchmod is needed because the umask narrows the mode given to open, and a leftover temporary
    // keeps its old one.
    bool ok = write_all(fd, text) && ::fsync(fd) == 0 && (keep < 0 || ::fchmod(fd, static_cast<mode_t>(keep)) == 0);
    // Saved at once, because close and unlink may overwrite errno.
    int err = errno;
    if (::close(fd) != 0 && ok) ok = false, err = errno;
    if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) ok = false, err = errno;
    if (!ok) {
        ::unlink(tmp.c_str());
        return WriteFailure{system_text(err)};
    }
    return std::nullopt;
}

std::optional<WriteFailure> save_checked(const fs::path& path, const std::string& text,
                                         const std::optional<std::string>& old_text, bool is_private) {
    fs::path target = path;
    struct stat link;
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // The link stays; the file it leads to is the one replaced.
        char* real = ::realpath(path.c_str(), nullptr);
        if (real == nullptr) return WriteFailure{system_text(errno)};
        target = real;
        std::free(real);
    }
    if (!target.has_parent_path()) return WriteFailure{"no parent directory"};
    fs::path dir = target.parent_path();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return WriteFailure{ec.message()};

    int keep = -1;
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) keep = static_cast<int>(st.st_mode & 0777);
    // Without is_private, an old 0640 is asked for again and a new file gets 0644 less the umask.
    mode_t mode = is_private ? 0600 : keep >= 0 ? static_cast<mode_t>(keep) : 0644;

    // The backup is replaced like the file itself, so a read-only backup left by an earlier change
    // never blocks the next one.
    if (old_text) {
        // The backup comes first: if it fails, the real file has not been touched.
        if (auto failed = write_replace(backup_path(target), *old_text, mode, keep)) return failed;
    }
    if (auto failed = write_replace(target, text, mode, keep)) return failed;
    if (is_private) {
        if (::chmod(dir.c_str(), 0700) != 0 || ::chmod(target.c_str(), 0600) != 0) return WriteFailure{system_text(errno)};
    }
    return std::nullopt;
}

}  // namespace

std::string display(const fs::path& path) { return lossy_utf8(path.native()); }

fs::path backup_path(const fs::path& path) {
    fs::path out = path;
    out += ".korvane.bak";
    return out;
}

ReadResult read(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is a normal answer, not an error, and is not logged.
        if (errno == ENOENT) return NoFile{};
        warn("MCP: could not read", path, system_text(errno));
        return ReadError{"Ayar dosyası okunamadı."};
    }
    std::string text;
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            warn("MCP: could not read", path, system_text(err));
            return ReadError{"Ayar dosyası okunamadı."};
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // Checked over the whole text, since a character may be split between two reads of the buffer.
    if (!valid_utf8(text)) {
        warn("MCP: could not read", path, "stream did not contain valid UTF-8");
        return ReadError{"Ayar dosyası okunamadı."};
    }
    return text;
}

std::optional<std::string> save(const fs::path& path, const std::string& text,
                                const std::optional<std::string>& old_text, bool is_private) {
    auto failed = save_checked(path, text, old_text, is_private);
    if (!failed) return std::nullopt;
    warn("MCP: could not write", path, failed->cause);
    return "Ayar dosyası yazılamadı.";
}

}  // namespace mcp::agents
