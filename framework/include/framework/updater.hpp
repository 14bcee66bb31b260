#pragma once
// Signed updates: a JSON manifest fetched over HTTPS, an archive verified against a minisign public
// key, and the install directory replaced in one step.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/app.hpp"

namespace framework::updater {

struct Settings {
    std::vector<std::string> endpoints;   // HTTPS manifest addresses, tried in order
    std::string pubkey;                   // Base64 of a minisign public-key file
    bool require_signed_version = true;   // the trusted comment's "version:" must name the update
    std::string current_version;          // the running program's version
    std::string target = "linux-x86_64";  // the manifest's platform key
    std::filesystem::path install_dir;    // replaced as a whole by install
    std::string executable_name;          // must be in every update archive
    // An extra trust root for tests with a local server; the program never sets it.
    std::optional<std::filesystem::path> ca_file;
    std::chrono::milliseconds stall_timeout{60000};  // no byte received for this long ends a fetch
    std::uint64_t max_download = 512ull * 1024 * 1024;
};

struct Update {
    std::string version;
    std::string current_version;
    std::string date;
    std::string body;
    std::string url;
    std::string signature;  // Base64 of a minisign signature file
};

struct DownloadEvent {
    enum class Kind { Started, Progress, Finished } kind;
    std::optional<std::uint64_t> content_length;  // Started
    std::size_t chunk_length = 0;                 // Progress
};
using OnEvent = std::function<void(const DownloadEvent&)>;

// An update newer than the running version, or none.
Result<std::optional<Update>> check(const Settings& settings);
// The archive, returned only once its signature verified.
Result<Bytes> download(const Settings& settings, const Update& update, const OnEvent& on_event);
// Replaces the install directory with the archive's contents (a gzip tar) holding only
// directories and regular files with plain permission bits; the program must be a regular file.
Result<void> install(const Settings& settings, const Update& update, const Bytes& verified);
Result<void> download_and_install(const Settings& settings, const Update& update, const OnEvent& on_event);
// Removes the staging folders that killed or interrupted installs left beside the install
// directory; a folder an install is still using stays.
void remove_staging_leftovers(const Settings& settings);

// Checks `data` against a minisign signature; with expected_version, the trusted comment must
// carry "version:" with exactly that value.
Result<void> verify(const std::string& pubkey_base64, const std::string& signature_base64,
                    std::span<const std::uint8_t> data, const std::optional<std::string>& expected_version);

// Semantic versions: negative, zero or positive like strcmp; none when either does not parse.
std::optional<int> compare_versions(const std::string& a, const std::string& b);

// The settings of the build (context) for the running program.
Settings settings_for(const AppHandle& app);
// Registers the facility on the running application after checking its settings.
Result<void> register_updater(const AppHandle& app);

}  // namespace framework::updater
