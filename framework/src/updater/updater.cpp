// Check, download and install: a newer version only, a verified archive only, and the install
// directory exchanged for the unpacked one in a single rename.
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "framework/updater.hpp"
#include "updater/internal.hpp"

// Finds a newer release through the configured endpoints, fetches its archive, verifies the
// signature and swaps the unpacked tree into place. check() yields an Update, download() turns
// that into verified bytes, and install() unpacks those bytes into a staging folder beside the
// install directory before exchanging the two. install() does not look at the signature again, so
// its caller must pass bytes that download() returned. The archive is examined twice, as tar's
// listing before extraction and as files on disk afterwards. Failures travel back as Result
// values.
extern char** environ;

namespace framework::updater {
namespace {

namespace fs = std::filesystem;

// A missing member and a JSON null count as the same thing: an error when required, otherwise an
// empty string. A value of another type is an error even for an optional member.
Result<std::string> member_string(const Json& object, const char* key, bool required) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (required) return fail(std::string("the update manifest has no ") + key);
        return std::string();
    }
    if (!it->is_string()) return fail(std::string("the update manifest's ") + key + " is not a string");
    return it->get<std::string>();
}

Result<Update> parse_manifest(const Settings& settings, const Bytes& body) {
    // The last argument turns exceptions off, so malformed text gives a discarded value that the
    // next line catches.
    Json manifest = Json::parse(body.begin(), body.end(), nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object()) return fail("the update manifest is not a JSON object");
    Update update;
    update.current_version = settings.current_version;
    auto version = member_string(manifest, "version", true);
    if (!version) return fail(version.error());
    update.version = *version;
    auto notes = member_string(manifest, "notes", false);
    if (!notes) return fail(notes.error());
    update.body = *notes;
    auto date = member_string(manifest, "pub_date", false);
    if (!date) return fail(date.error());
    update.date = *date;

    // Two layouts are accepted: url and signature at the top level, or inside platforms under the
    // target's name. Once platforms exists, a missing entry for the target is an error and the top
    // level is not tried instead.
    const Json* platform = &manifest;
    if (auto platforms = manifest.find("platforms"); platforms != manifest.end()) {
        if (!platforms->is_object()) return fail("the update manifest's platforms is not an object");
        auto entry = platforms->find(settings.target);
        if (entry == platforms->end() || !entry->is_object())
            return fail("the update manifest has no entry for " + settings.target);
        // Points into manifest and copies nothing, so manifest must stay alive and unchanged until
        // url and signature are read.
        platform = &*entry;
    }
    auto url = member_string(*platform, "url", true);
    if (!url) return fail(url.error());
    if (!is_https(*url)) return fail("the update manifest offers a non-HTTPS download: " + *url);
    update.url = *url;
    auto signature = member_string(*platform, "signature", true);
    if (!signature) return fail(signature.error());
    update.signature = *signature;
    return update;
}

// Both download() and install() call this, so an Update that did not come from check() meets the
// same rule. An equal version compares as 0 and is refused like an older one.
Result<void> newer(const Settings& settings, const std::string& version) {
    auto order = compare_versions(version, settings.current_version);
    if (!order) return fail("not a version: " + version);
    if (*order <= 0) return fail("version " + version + " is not newer than " + settings.current_version);
    return {};
}

// Runs tar with the arguments after "tar"; stdout is kept in out when given.
Result<void> run_tar(std::vector<std::string> args, std::string* out) {
    args.insert(args.begin(), "tar");
    std::vector<char*> argv;
    // argv borrows the strings' own buffers, so args must not grow or change from here until the
    // spawn; that is why "tar" is inserted first.
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    int pipe_fds[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of tar; the copy that dup2 places on descriptor 1
    // does not carry the flag and stays open.
    if (out && ::pipe2(pipe_fds, O_CLOEXEC) != 0) return fail("could not start tar to unpack the update");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out) posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, "tar", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go before reading starts: while it is open, read would never
    // report the end of the output and the loop would hang.
    if (out) {
        ::close(pipe_fds[1]);
        if (rc == 0) {
            char buffer[65536];
            for (;;) {
                ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                out->append(buffer, static_cast<std::size_t>(n));
            }
        }
        ::close(pipe_fds[0]);
    }
    // posix_spawnp returns its error number, and pid is meaningful only on success, so this return
    // has to come before waitpid.
    if (rc != 0) return fail("could not start tar to unpack the update");
    int status = 0;
    // Waiting comes after the pipe is drained, because a long listing could fill the pipe and
    // leave tar blocked while the parent waits for its exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail("the update archive could not be unpacked");
    return {};
}

// Only directories and regular files with plain permission bits: nothing the archive holds may
// become a device, a pipe, a link or a program that runs with another user's rights. Checked on
// tar's own listing, so that nothing else is ever created.
Result<void> plain_members(const fs::path& archive) {
    std::string listing;
    // Escape quoting writes a newline inside a member name as a backslash sequence, so one member
    // stays on one line and cannot pass for two.
    if (auto listed = run_tar({"-tvzf", archive.string(), "--quoting-style=escape"}, &listing); !listed)
        return listed;
    std::size_t at = 0;
    while (at < listing.size()) {
        auto end = listing.find('\n', at);
        // A last line without a newline ends at the end of the text; at then becomes size + 1,
        // which stops the loop.
        if (end == std::string::npos) end = listing.size();
        std::string_view line(listing.data() + at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        // "drwxr-xr-x owner/group size date time name"
        std::size_t name_at = 0;
        // Five hops over runs of spaces skip mode, owner, size, date and time. The name serves the
        // error messages alone; the verdict rests on the fixed columns of the mode.
        for (int field = 0; field < 5 && name_at != std::string_view::npos; ++field) {
            name_at = line.find(' ', name_at);
            if (name_at != std::string_view::npos) name_at = line.find_first_not_of(' ', name_at);
        }
        std::string name(name_at == std::string_view::npos ? line : line.substr(name_at));
        // The length test comes first because columns 3, 6 and 9 are read below. Tar lists a hard
        // link with type h, so it is refused here; on disk it would look like a regular file to
        // plain_tree().
        if (line.size() < 10 || (line[0] != '-' && line[0] != 'd'))
            return fail("the update archive holds " + name + ", which is neither a directory nor a regular file");
        // Special bits replace the execute letter of owner, group and others. In "-rwsr-xr-x"
        // column 3 is s, so the member is refused; a capital letter means the bit is set without
        // execute permission.
        if (std::string_view("sS").find(line[3]) != std::string_view::npos ||
            std::string_view("sS").find(line[6]) != std::string_view::npos ||
            std::string_view("tT").find(line[9]) != std::string_view::npos)
            return fail("the update archive gives " + name + " a setuid, setgid or sticky bit");
    }
    return {};
}

// The listing is judged before extraction, so a refused archive leaves no member on disk.
Result<void> unpack(const fs::path& archive, const fs::path& into) {
    if (auto plain = plain_members(archive); !plain) return plain;
    // Files belong to the user running the update and get modes trimmed by the umask. An archive
    // entry for the top folder does not change the mode of the staging folder, which already
    // exists.
    return run_tar({"-xzf", archive.string(), "-C", into.string(), "--no-same-owner", "--no-same-permissions",
                    "--no-overwrite-dir"},
                   nullptr);
}

// Creating, renaming or removing entries in a directory takes both write and search permission.
bool writable(const fs::path& dir) { return ::access(dir.c_str(), W_OK | X_OK) == 0; }

// mkdtemp's template for the folder an install unpacks into beside the install directory.
std::string staging_prefix(const fs::path& dir) { return "." + dir.filename().string() + ".update-"; }
// Lets the clean-up match names by exact length: for /opt/app the prefix ".app.update-" has 12
// characters, so a leftover's name has 18.
constexpr std::size_t kStagingSuffix = 6;  // the XXXXXX of mkdtemp

// An install holds a lock on its staging folder, so a clean-up never takes one still in use.
struct StagingLock {
    // Stays -1 when the folder could not be opened or another holder has the lock.
    int fd = -1;
    explicit StagingLock(const fs::path& staging) {
        // A symbolic link in the folder's place is refused, and close-on-exec keeps the tar child
        // from inheriting the lock. The attempt does not wait, so a busy folder is simply reported
        // as not held.
        fd = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    // Closing the descriptor releases the lock, as does the death of the process, which is what
    // makes a killed install's folder removable.
    ~StagingLock() {
        if (fd >= 0) ::close(fd);
    }
    bool held() const { return fd >= 0; }
};

// What tar made, looked at once more: the listing is tar's word, the files are what runs.
Result<void> plain_tree(const fs::path& root) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        struct stat st {};
        // lstat judges a symbolic link itself and not its target, so a link to a regular file is
        // refused too.
        if (::lstat(it->path().c_str(), &st) != 0) return fail("could not inspect the unpacked update");
        auto name = fs::relative(it->path(), root, ec).string();
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
            return fail("the update archive holds " + name + ", which is neither a directory nor a regular file");
        if (st.st_mode & (S_ISUID | S_ISGID | S_ISVTX))
            return fail("the update archive gives " + name + " a setuid, setgid or sticky bit");
    }
    // A failed walk also ends the loop; without this test a partly inspected tree would pass.
    if (ec) return fail("could not inspect the unpacked update: " + ec.message());
    return {};
}

}  // namespace

void remove_staging_leftovers(const Settings& settings) {
    const fs::path dir = settings.install_dir;
    // A path ending in a slash has an empty file name, from which no usable prefix can be built.
    if (dir.empty() || dir.filename().empty()) return;
    const std::string prefix = staging_prefix(dir);
    std::error_code ec;
    // Collected first and removed afterwards, so the directory is not altered while it is being
    // iterated.
    std::vector<fs::path> leftovers;
    for (auto it = fs::directory_iterator(dir.parent_path(), ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        auto name = it->path().filename().string();
        if (name.size() == prefix.size() + kStagingSuffix && name.starts_with(prefix) &&
            it->symlink_status(ec).type() == fs::file_type::directory)
            leftovers.push_back(it->path());
    }
    for (const auto& leftover : leftovers) {
        StagingLock lock(leftover);
        // Removal happens with the lock held, and errors are ignored: a folder that cannot be
        // removed does not stop the install.
        if (lock.held()) fs::remove_all(leftover, ec);
    }
}

// Endpoints are tried in order, and only a failed fetch moves on to the next. The first manifest
// that arrives decides: if it is malformed, the check fails; if its version is not newer, the
// result is an empty optional, meaning up to date.
Result<std::optional<Update>> check(const Settings& settings) {
    if (settings.endpoints.empty()) return fail("no update endpoint is configured");
    std::string last_error;
    for (const auto& endpoint : settings.endpoints) {
        auto body = fetch_manifest(settings, endpoint);
        if (!body) {
            last_error = body.error();
            continue;
        }
        auto update = parse_manifest(settings, *body);
        if (!update) return fail(update.error());
        auto order = compare_versions(update->version, settings.current_version);
        if (!order) return fail("the update manifest's version is not a version: " + update->version);
        if (*order <= 0) return std::optional<Update>();
        return std::optional<Update>(std::move(*update));
    }
    // Reached when every fetch failed; the text is the last endpoint's error.
    return fail(last_error);
}

Result<Bytes> download(const Settings& settings, const Update& update, const OnEvent& on_event) {
    if (auto ok = newer(settings, update.version); !ok) return fail(ok.error());
    auto body = fetch(settings, update.url, settings.max_download, &on_event);
    if (!body) return body;
    // Stays empty unless the settings ask for a signed version; then verify() is also given the
    // version the manifest announced.
    std::optional<std::string> expected;
    if (settings.require_signed_version) expected = update.version;
    if (auto verified = verify(settings.pubkey, update.signature, *body, expected); !verified)
        return fail(verified.error());
    // Sent after verification, so a listener does not hear Finished for an archive that was
    // refused.
    if (on_event) on_event(DownloadEvent{DownloadEvent::Kind::Finished, std::nullopt, 0});
    return body;
}

Result<void> install(const Settings& settings, const Update& update, const Bytes& verified) {
    if (auto ok = newer(settings, update.version); !ok) return fail(ok.error());
    const fs::path dir = settings.install_dir;
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) return fail("the install directory does not exist: " + dir.string());
    const fs::path parent = dir.parent_path();
    // The parent matters as much as the directory itself: the staging folder is created there, and
    // the exchange changes entries in it.
    if (!writable(dir) || !writable(parent))
        return fail("cannot install the update: " + dir.string() +
                    " is not writable by this user; install the new version with the system's package manager");

    // A killed install leaves its folder behind, as large as the program; the next one clears it.
    remove_staging_leftovers(settings);
    // Staging sits beside the install directory because a rename cannot cross file systems.
    // mkdtemp writes the final name over the X characters, so the string must be modifiable.
    std::string staging_template = (parent / (staging_prefix(dir) + "XXXXXX")).string();
    if (!::mkdtemp(staging_template.data())) return fail("could not create a directory beside " + dir.string());
    const fs::path staging = staging_template;
    StagingLock in_use(staging);
    auto cleanup = [&] { fs::remove_all(staging, ec); };
    const fs::path archive = staging / ".archive.tar.gz";
    {
        std::ofstream out(archive, std::ios::binary);
        out.write(reinterpret_cast<const char*>(verified.data()), static_cast<std::streamsize>(verified.size()));
        // Flushing brings out write errors, such as a full disk, that buffering would hide. The
        // enclosing block closes the file before tar opens it.
        if (!out.flush()) {
            cleanup();
            return fail("could not write the update archive");
        }
    }
    auto unpacked = unpack(archive, staging);
    // Removed on success too, since whatever remains in staging becomes the install directory.
    fs::remove(archive, ec);
    if (!unpacked) {
        cleanup();
        return unpacked;
    }
    if (auto plain = plain_tree(staging); !plain) {
        cleanup();
        return plain;
    }
    // symlink_status does not follow links, so a link under the executable's name does not count.
    // An empty name skips the check.
    if (!settings.executable_name.empty() &&
        fs::symlink_status(staging / settings.executable_name, ec).type() != fs::file_type::regular) {
        cleanup();
        return fail("the update archive does not contain " + settings.executable_name + " as a regular file");
    }
    // mkdtemp creates the folder for its owner alone; without the old directory's mode, other
    // users could not enter the new one.
    fs::permissions(staging, fs::status(dir, ec).permissions(), ec);
    // One step: the running program never sees a half-replaced directory.
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, dir.c_str(), RENAME_EXCHANGE) != 0) {
        // Saved first, because the file operations in cleanup() may overwrite errno.
        int err = errno;
        cleanup();
        return fail("could not replace " + dir.string() + ": " + std::strerror(err));
    }
    fs::remove_all(staging, ec);  // now the previous version
    return {};
}

// The bytes pass from one step to the next in memory, so what was verified is what gets unpacked.
Result<void> download_and_install(const Settings& settings, const Update& update, const OnEvent& on_event) {
    auto body = download(settings, update, on_event);
    if (!body) return fail(body.error());
    return install(settings, update, *body);
}

}  // namespace framework::updater
