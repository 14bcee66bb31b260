// The manifest and the archive over HTTPS (libcurl; no other scheme, redirects included).
#include <curl/curl.h>

#include <chrono>

#include "framework/updater.hpp"
#include "updater/internal.hpp"

namespace framework::updater {
namespace {

constexpr std::uint64_t kMaxManifest = 1024 * 1024;

using Clock = std::chrono::steady_clock;

// State of one transfer, shared by the two callbacks through their user pointer. curl_easy_perform
// calls them on the thread that called it, so no lock is needed. too_large and stalled record why
// a callback stopped the transfer, which curl's own error code does not tell.
struct Transfer {
    Bytes body;
    std::uint64_t limit = 0;
    bool too_large = false;
    bool started = false;
    bool stalled = false;
    std::chrono::milliseconds stall_timeout{0};
    curl_off_t last_received = 0;
    Clock::time_point last_activity = Clock::now();
    CURL* curl = nullptr;
    const OnEvent* on_event = nullptr;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    // Started is sent with the first data, because only then have the headers, and with them the
    // length, arrived; curl gives -1 if the length is unknown.
    if (t->on_event && *t->on_event && !t->started) {
        t->started = true;
        curl_off_t length = -1;
        curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        DownloadEvent started{DownloadEvent::Kind::Started, std::nullopt, 0};
        if (length >= 0) started.content_length = static_cast<std::uint64_t>(length);
        (*t->on_event)(started);
    }
    // Counts the bytes that really arrive rather than the announced length. With a limit of 100
    // and 90 bytes held, 10 more fit and 11 stop the transfer: returning less than n makes curl
    // fail with a write error.
    if (t->body.size() + n > t->limit) {
        t->too_large = true;
        return 0;
    }
    t->body.insert(t->body.end(), data, data + n);
    if (t->on_event && *t->on_event) (*t->on_event)(DownloadEvent{DownloadEvent::Kind::Progress, std::nullopt, n});
    return n;
}

// A slow line may take as long as it needs; only a line that stops sending ends the transfer.
int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    auto now = Clock::now();
    if (received != t->last_received) {
        t->last_received = received;
        t->last_activity = now;
        return 0;
    }
    // curl calls this about once a second even when nothing arrives, so a silent line is noticed.
    // last_activity starts when the Transfer is built, so time spent before the first byte counts
    // too. A non-zero return ends the transfer.
    if (now - t->last_activity <= t->stall_timeout) return 0;
    t->stalled = true;
    return 1;
}

}  // namespace

bool is_https(const std::string& url) {
    if (url.size() < 9) return false;
    std::string scheme = url.substr(0, 8);
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "https://";
}

Result<Bytes> fetch(const Settings& settings, const std::string& url, std::uint64_t limit, const OnEvent* on_event) {
    if (!is_https(url)) return fail("refusing a non-HTTPS update address: " + url);
    // A static local is initialised once even if several threads get here together; a failure is
    // remembered and not retried.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised) return fail("could not initialise the HTTP client");
    CURL* curl = curl_easy_init();
    if (!curl) return fail("could not create an HTTP request");
    Transfer t;
    t.limit = limit;
    t.curl = curl;
    t.on_event = on_event;
    t.stall_timeout = settings.stall_timeout;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for its timeouts, which matters because the updater's commands
    // run on their own threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    // Progress reports are off by default, and on_progress would then not be called.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Korvane-Updater");
    if (settings.ca_file) curl_easy_setopt(curl, CURLOPT_CAINFO, settings.ca_file->c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // These two are tested before code, since a stop by a callback also shows up there, as a plain
    // curl error.
    if (t.too_large) return fail("the update server sent more than expected");
    if (t.stalled)
        return fail("the update server sent nothing for " + std::to_string(settings.stall_timeout.count()) + " ms");
    if (code != CURLE_OK) return fail(std::string("could not reach the update server: ") + curl_easy_strerror(code));
    if (status < 200 || status > 299) return fail("the update server answered with status " + std::to_string(status));
    return std::move(t.body);
}

Result<Bytes> fetch_manifest(const Settings& settings, const std::string& url) {
    return fetch(settings, url, kMaxManifest, nullptr);
}

}  // namespace framework::updater
