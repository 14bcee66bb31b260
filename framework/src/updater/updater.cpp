// Check, download and install: a newer version only, a verified archive only, and the install
// directory exchanged for the unpacked one in a single rename.
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "framework/updater.hpp"
#include "updater/internal.hpp"

extern char** environ;

namespace framework::updater {
namespace {

namespace fs = std::filesystem;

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

    const Json* platform = &manifest;
    if (auto platforms = manifest.find("platforms"); platforms != manifest.end()) {
        if (!platforms->is_object()) return fail("the update manifest's platforms is not an object");
        auto entry = platforms->find(settings.target);
        if (entry == platforms->end() || !entry->is_object())
            return fail("the update manifest has no entry for " + settings.target);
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

Result<void> newer(const Settings& settings, const std::string& version) {
    auto order = compare_versions(version, settings.current_version);
    if (!order) return fail("not a version: " + version);
    if (*order <= 0) return fail("version " + version + " is not newer than " + settings.current_version);
    return {};
}

Result<void> run_tar(const fs::path& archive, const fs::path& into) {
    std::string a = archive.string(), d = into.string();
    std::vector<std::string> args{"tar", "-xzf", a, "-C", d, "--no-same-owner", "--no-overwrite-dir"};
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, "tar", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return fail("could not start tar to unpack the update");
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail("the update archive could not be unpacked");
    return {};
}

bool writable(const fs::path& dir) { return ::access(dir.c_str(), W_OK | X_OK) == 0; }

}  // namespace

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
    return fail(last_error);
}

Result<Bytes> download(const Settings& settings, const Update& update, const OnEvent& on_event) {
    if (auto ok = newer(settings, update.version); !ok) return fail(ok.error());
    auto body = fetch(settings, update.url, settings.max_download, &on_event);
    if (!body) return body;
    std::optional<std::string> expected;
    if (settings.require_signed_version) expected = update.version;
    if (auto verified = verify(settings.pubkey, update.signature, *body, expected); !verified)
        return fail(verified.error());
    if (on_event) on_event(DownloadEvent{DownloadEvent::Kind::Finished, std::nullopt, 0});
    return body;
}

Result<void> install(const Settings& settings, const Update& update, const Bytes& verified) {
    if (auto ok = newer(settings, update.version); !ok) return fail(ok.error());
    const fs::path dir = settings.install_dir;
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) return fail("the install directory does not exist: " + dir.string());
    const fs::path parent = dir.parent_path();
    if (!writable(dir) || !writable(parent))
        return fail("cannot install the update: " + dir.string() +
                    " is not writable by this user; install the new version with the system's package manager");

    std::string staging_template = (parent / ("." + dir.filename().string() + ".update-XXXXXX")).string();
    if (!::mkdtemp(staging_template.data())) return fail("could not create a directory beside " + dir.string());
    const fs::path staging = staging_template;
    auto cleanup = [&] { fs::remove_all(staging, ec); };
    const fs::path archive = staging / ".archive.tar.gz";
    {
        std::ofstream out(archive, std::ios::binary);
        out.write(reinterpret_cast<const char*>(verified.data()), static_cast<std::streamsize>(verified.size()));
        if (!out.flush()) {
            cleanup();
            return fail("could not write the update archive");
        }
    }
    auto unpacked = run_tar(archive, staging);
    fs::remove(archive, ec);
    if (!unpacked) {
        cleanup();
        return unpacked;
    }
    if (!settings.executable_name.empty() && !fs::is_regular_file(staging / settings.executable_name, ec)) {
        cleanup();
        return fail("the update archive does not contain " + settings.executable_name);
    }
    fs::permissions(staging, fs::status(dir, ec).permissions(), ec);
    // One step: the running program never sees a half-replaced directory.
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, dir.c_str(), RENAME_EXCHANGE) != 0) {
        int err = errno;
        cleanup();
        return fail("could not replace " + dir.string() + ": " + std::strerror(err));
    }
    fs::remove_all(staging, ec);  // now the previous version
    return {};
}

Result<void> download_and_install(const Settings& settings, const Update& update, const OnEvent& on_event) {
    auto body = download(settings, update, on_event);
    if (!body) return fail(body.error());
    return install(settings, update, *body);
}

}  // namespace framework::updater
