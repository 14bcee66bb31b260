// The engine of the HTTP facility: one libcurl multi handle driven by a thread of its own. Every
// transfer is touched only on that thread; the public calls post work to it.
#include <curl/curl.h>
#include <openssl/ssl.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "framework/http.hpp"

namespace framework::http {
namespace {

using Clock = std::chrono::steady_clock;
// Compared before a piece is added, so the buffer can exceed this by part of one piece: at 1048575
// bytes the next piece is still accepted, and the one after it pauses.
constexpr std::size_t kMaxBuffered = 1 << 20;  // a reader that falls behind pauses the transfer
constexpr std::size_t kMaxChunk = 1 << 20;     // per answer to the page

// The characters HTTP allows in a token; anything else, such as a space or colon, would break the
// header line apart.
bool is_tchar(unsigned char c) {
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Name and value are pasted into one header line in start(), so a line break in either would begin
// a second header. An empty value is accepted.
Result<void> check_header(const Header& h) {
    if (h.name.empty() || !std::all_of(h.name.begin(), h.name.end(), [](unsigned char c) { return is_tchar(c); })) {
        return fail("invalid header name");
    }
    for (unsigned char c : h.value) {
        if (c == '\r' || c == '\n' || c == '\0') return fail("header value contains a line break");
    }
    return {};
}

// Accepts 1 to 16 upper-case letters: PATCH passes, while get and an empty string fail. The
// comparisons in start() are case-sensitive and depend on this.
Result<void> check_method(const std::string& method) {
    if (method.empty() || method.size() > 16 ||
        !std::all_of(method.begin(), method.end(), [](unsigned char c) { return std::isupper(c); })) {
        return fail("invalid method");
    }
    return {};
}

// libcurl calls this with the OpenSSL context before the handshake; start() installs it only for
// transfers marked legacy, so other connections keep the stricter default.
CURLcode allow_legacy_renegotiation(CURL*, void* ssl_ctx, void*) {
    SSL_CTX_set_options(static_cast<SSL_CTX*>(ssl_ctx), SSL_OP_LEGACY_SERVER_CONNECT);
    return CURLE_OK;
}

std::string trim(std::string_view text) {
    auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    auto end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace

// One request from fetch() to its last body chunk. libcurl holds raw pointers to it, so it must
// stay at one address and outlive its easy handle; release() ends that link. finished means the
// network side is over, though chunks may still wait to be read.
struct Transfer {
    RequestId id = 0;
    Request request;
    std::string url;
    bool legacy = false;
    CURL* easy = nullptr;
    curl_slist* header_list = nullptr;
    bool started = false;
    bool headers_complete = false;
    bool finished = false;
    bool paused = false;
    std::optional<std::string> error;
    ResponseMeta meta;
    std::deque<Bytes> chunks;
    // Sum of the sizes in chunks; every push, pop and split has to adjust it, or pausing and
    // resuming go wrong.
    std::size_t buffered = 0;
    Clock::time_point last_activity;
    curl_off_t last_sent = 0;
    curl_off_t last_received = 0;
    std::function<void(Result<ResponseMeta>)> on_meta;
    std::function<void(Result<BodyChunk>)> on_chunk;
    // Set when something new could satisfy a waiting callback; run() passes such transfers to
    // deliver().
    bool dirty = false;
};

// State shared by the public calls and the worker. The mutex guards posted, stopping and the map
// itself, but not the fields of a transfer, which belong to the worker once it is in the map.
struct Client::Impl {
    ClientOptions options;
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::deque<std::function<void()>> posted;
    std::map<RequestId, std::shared_ptr<Transfer>> transfers;  // worker thread only, after fetch()
    RequestId next_id = 1;
    bool stopping = false;
    std::thread worker;

    void post(std::function<void()> work) {
        {
            std::lock_guard lock(mutex);
            posted.push_back(std::move(work));
        }
        // Ends the wait in curl_multi_poll early, so the work does not sit until the poll times
        // out. This call may be made from any thread.
        curl_multi_wakeup(multi);
    }

    // The lock is needed because fetch() inserts from other threads. The returned shared_ptr keeps
    // the transfer alive even if it is erased meanwhile.
    std::shared_ptr<Transfer> find(RequestId id) {
        std::lock_guard lock(mutex);
        auto found = transfers.find(id);
        return found == transfers.end() ? nullptr : found->second;
    }

    void erase(RequestId id) {
        std::lock_guard lock(mutex);
        transfers.erase(id);
    }

    // libcurl calls this once per complete header line, line ending included. For "HTTP/1.1 404
    // Not Found" the rest after the space is "404 Not Found", giving status 404 and text "Not
    // Found"; an HTTP/2 line has no text and leaves it empty.
    static size_t on_header(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        std::string_view line(data, size * count);
        t->last_activity = Clock::now();
        if (line.rfind("HTTP/", 0) == 0) {
            // A new status line starts a new header block (after a 1xx interim reply).
            t->meta.headers.clear();
            auto space = line.find(' ');
            auto rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
            t->meta.status = std::atoi(std::string(rest.substr(0, 3)).c_str());
            t->meta.status_text = rest.size() > 3 ? trim(rest.substr(3)) : std::string();
        } else if (line == "\r\n" || line == "\n") {
            // The blank line ends a header block. After a 1xx reply the final one is still to
            // come, so the caller is not told yet.
            if (t->meta.status >= 200) {
                t->headers_complete = true;
                t->dirty = true;
            }
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            t->meta.headers.push_back({std::string(line.substr(0, colon)), trim(line.substr(colon + 1))});
        }
        // Any other count would make libcurl abort the transfer.
        return size * count;
    }

    // Bytes moving either way count as life, so a slow upload of a large body is not a stall.
    static int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
        auto* t = static_cast<Transfer*>(user);
        if (received != t->last_received || sent != t->last_sent) {
            t->last_received = received;
            t->last_sent = sent;
            t->last_activity = Clock::now();
        }
        // A non-zero return would abort the transfer.
        return 0;
    }

    static size_t on_body(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        t->last_activity = Clock::now();
        // Pausing refuses this piece without losing it: libcurl keeps the data and offers it again
        // once deliver() resumes the transfer.
        if (t->buffered >= kMaxBuffered) {
            t->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
        t->chunks.emplace_back(bytes, bytes + size * count);
        t->buffered += size * count;
        t->dirty = true;
        return size * count;
    }

    // Can be called repeatedly, since both pointers are cleared. The easy handle leaves the multi
    // handle before it is destroyed, and the header list is freed last because libcurl uses it
    // without copying.
    void release(Transfer& t) {
        if (t.easy) {
            curl_multi_remove_handle(multi, t.easy);
            curl_easy_cleanup(t.easy);
            t.easy = nullptr;
        }
        if (t.header_list) {
            curl_slist_free_all(t.header_list);
            t.header_list = nullptr;
        }
    }

    void finish(Transfer& t, std::optional<std::string> error) {
        // The first outcome stands; a later error cannot replace it.
        if (t.finished) return;
        t.finished = true;
        t.error = std::move(error);
        // Only the libcurl side is freed here. Buffered chunks stay, so the page can still read
        // what arrived before the end or the error.
        release(t);
        t.dirty = true;
    }

    // Hands out whatever a waiting caller can take now.
    void deliver(const std::shared_ptr<Transfer>& t) {
        t->dirty = false;
        if (t->on_meta && (t->headers_complete || t->finished)) {
            // The callback is moved out before it is called, so it runs once. It runs on the
            // worker thread without the mutex, which lets it call back into the client.
            auto done = std::move(t->on_meta);
            t->on_meta = nullptr;
            if (t->headers_complete) {
                done(t->meta);
            } else {
                erase(t->id);  // no reply, so no body will ever be asked for
                done(fail(t->error.value_or("connection closed before a reply")));
                return;
            }
        }
        if (!t->on_chunk) return;
        if (!t->chunks.empty()) {
            BodyChunk chunk;
            // Joins whole pieces while they fit. With 16 KiB pieces, 64 of them make exactly 1 MiB
            // and go out in one answer.
            while (!t->chunks.empty() && chunk.data.size() + t->chunks.front().size() <= kMaxChunk) {
                auto& front = t->chunks.front();
                chunk.data.insert(chunk.data.end(), front.begin(), front.end());
                t->buffered -= front.size();
                t->chunks.pop_front();
            }
            if (chunk.data.empty()) {  // one piece bigger than a chunk: split it
                auto& front = t->chunks.front();
                // A piece of 1.5 MiB yields 1 MiB now and leaves 0.5 MiB at the front for the next
                // read.
                chunk.data.assign(front.begin(), front.begin() + kMaxChunk);
                front.erase(front.begin(), front.begin() + kMaxChunk);
                t->buffered -= kMaxChunk;
            }
            auto done = std::move(t->on_chunk);
            t->on_chunk = nullptr;
            done(std::move(chunk));
            if (t->paused && t->buffered < kMaxBuffered && t->easy) {
                // Cleared before resuming because curl_easy_pause may call on_body at once, which
                // can set it again. The activity time is reset so that the time spent paused does
                // not count as a stall.
                t->paused = false;
                t->last_activity = Clock::now();
                curl_easy_pause(t->easy, CURLPAUSE_CONT);
            }
            return;
        }
        // Reached only with no chunks left, so an error surfaces after all buffered data. A normal
        // end is an empty chunk with the flag set, and the transfer is then forgotten: another
        // read gets an error.
        if (t->finished) {
            auto done = std::move(t->on_chunk);
            t->on_chunk = nullptr;
            erase(t->id);
            if (t->error) done(fail(*t->error));
            else done(BodyChunk{{}, true});
        }
    }

    // On failure the partly built handles stay in the transfer; the caller must pass the error to
    // finish(), which frees them.
    Result<void> start(Transfer& t) {
        CURL* easy = curl_easy_init();
        if (!easy) return fail("out of memory");
        t.easy = easy;
        const bool loopback_test = options.allow_loopback_http;
        curl_easy_setopt(easy, CURLOPT_URL, t.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, loopback_test ? "http,https" : "https");
        // A redirect is handed back as an ordinary reply, because following it would contact an
        // address that fetch() has not checked.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for timeouts, which does not work reliably in a program
        // with several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options.ca_file.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options.ca_file.c_str());
        if (loopback_test) curl_easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1,::1,localhost");
        if (t.legacy) curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &allow_legacy_renegotiation);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.request.connect_timeout.count()));
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::on_header);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::on_body);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
        // Lets run() get from a finished easy handle back to its transfer.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::on_progress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);

        bool has_expect = false;
        for (const auto& h : t.request.headers) {
            // libcurl reads "Name:" with nothing after it as an order to drop that header; "Name;"
            // is its form for sending one with an empty value.
            std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
            t.header_list = curl_slist_append(t.header_list, line.c_str());
            if (strcasecmp(h.name.c_str(), "expect") == 0) has_expect = true;
        }
        // Stops libcurl from adding Expect: 100-continue by itself to larger uploads, which can
        // delay the body. A header the caller set is left alone.
        if (!has_expect) t.header_list = curl_slist_append(t.header_list, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.header_list);

        const auto& method = t.request.method;
        if (method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            // Tells libcurl that no body follows; changing just the verb would leave it waiting
            // for one.
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            if (method == "POST" || !t.request.body.empty()) {
                // The size must be set before COPYPOSTFIELDS, which otherwise measures the body
                // with strlen and cuts it at the first zero byte.
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.request.body.size()));
                curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, t.request.body.c_str());
            }
            // The body options above select POST, so this replaces the verb: a PUT with a body is
            // sent like a POST named PUT, a DELETE without one like a GET named DELETE.
            if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        t.started = true;
        t.last_activity = Clock::now();
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) return fail("could not start the request");
        return {};
    }

    // Paused transfers are left out, since there it is the reader that is slow. The clock starts
    // in start(), so connecting counts too: with a stall limit of 5000 ms and a connect limit of
    // 10000 ms, a silent connect ends after about 5 seconds.
    void check_stalls() {
        auto now = Clock::now();
        std::vector<std::shared_ptr<Transfer>> active;
        {
            std::lock_guard lock(mutex);
            for (auto& [id, t] : transfers) {
                if (t->started && !t->finished && !t->paused) active.push_back(t);
            }
        }
        for (auto& t : active) {
            if (now - t->last_activity > t->request.stall_timeout) {
                finish(*t, "no data received for " + std::to_string(t->request.stall_timeout.count()) + " ms");
            }
        }
    }

    // Each pass runs posted work, moves data, collects finished transfers, checks stalls and then
    // delivers, so data that arrives in a pass can be handed out in the same pass.
    void run() {
        for (;;) {
            std::deque<std::function<void()>> work;
            {
                std::lock_guard lock(mutex);
                // Work still queued when stopping is set is dropped unrun, so its callbacks are
                // not called.
                if (stopping) break;
                work.swap(posted);
            }
            // Runs without the lock, because find(), erase() and post() take the same
            // non-recursive mutex.
            for (auto& w : work) w();
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                Transfer* raw = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
                if (!raw) continue;
                // Copied out first: finish() removes the easy handle, and that invalidates the
                // message.
                auto result = message->data.result;
                finish(*raw, result == CURLE_OK ? std::nullopt : std::optional<std::string>(curl_easy_strerror(result)));
            }
            check_stalls();
            std::vector<std::shared_ptr<Transfer>> dirty;
            {
                std::lock_guard lock(mutex);
                for (auto& [id, t] : transfers) {
                    if (t->dirty) dirty.push_back(t);
                }
            }
            // Also outside the lock, as deliver() may call erase() and run callbacks that post.
            // The list's shared_ptrs keep the transfers alive meanwhile.
            for (auto& t : dirty) deliver(t);
            // Waits for socket activity or a wakeup, at most 50 ms, which also bounds how late a
            // stall is noticed.
            curl_multi_poll(multi, nullptr, 0, 50, nullptr);
        }
    }
};

namespace {
std::once_flag curl_init;
}

Client::Client(ClientOptions options) : impl_(std::make_unique<Impl>()) {
    // Global initialisation belongs to the whole process, so several clients share one call.
    std::call_once(curl_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    impl_->options = std::move(options);
    impl_->multi = curl_multi_init();
    // Started last, because run() uses the multi handle and the options at once.
    impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
}

// The worker is joined before anything is freed, after which no lock is needed. Callbacks still
// waiting are dropped uncalled. It must not run on the worker thread, which cannot join itself, so
// a callback must not release the last reference to the client.
Client::~Client() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    curl_multi_wakeup(impl_->multi);
    impl_->worker.join();
    for (auto& [id, t] : impl_->transfers) impl_->release(*t);
    impl_->transfers.clear();
    curl_multi_cleanup(impl_->multi);
}

// Checks and registers the request without sending anything; send() starts it. An unsent transfer
// stays in the map until it is cancelled or the client ends.
Result<RequestId> Client::fetch(Request request) {
    auto url = normalize_url(request.url);
    if (!url) return fail("invalid URL: " + url.error());
    if (!in_scope(impl_->options, *url)) return fail("URL not allowed by the scope: " + *url);
    if (auto m = check_method(request.method); !m) return fail(m.error());
    for (const auto& h : request.headers) {
        if (auto checked = check_header(h); !checked) return fail(checked.error() + ": " + h.name);
    }
    auto t = std::make_shared<Transfer>();
    // The normalised URL is stored, so the address that was checked is the one requested.
    t->url = *url;
    t->legacy = allows_legacy_renegotiation(impl_->options, *url);
    t->request = std::move(request);
    std::lock_guard lock(impl_->mutex);
    t->id = impl_->next_id++;
    impl_->transfers.emplace(t->id, t);
    return t->id;
}

void Client::send(RequestId id, std::function<void(Result<ResponseMeta>)> done) {
    impl_->post([impl = impl_.get(), id, done = std::move(done)]() mutable {
        auto t = impl->find(id);
        // An id can be sent once; a second send gets the error and leaves the first undisturbed.
        if (!t || t->started || t->on_meta) return done(fail("unknown request"));
        t->on_meta = std::move(done);
        if (auto started = impl->start(*t); !started) impl->finish(*t, started.error());
        t->meta.url = t->url;
        // Only a failed start leaves it dirty here; the error then goes out at once instead of
        // after the next pass.
        if (t->dirty) impl->deliver(t);
    });
}

void Client::read_body(RequestId id, std::function<void(Result<BodyChunk>)> done) {
    impl_->post([impl = impl_.get(), id, done = std::move(done)]() mutable {
        auto t = impl->find(id);
        // One read may wait at a time, and only after the final headers have arrived.
        if (!t || !t->headers_complete || t->on_chunk) return done(fail("unknown request or no reply yet"));
        t->on_chunk = std::move(done);
        // Answers immediately if data is buffered or the transfer is over; otherwise the callback
        // waits until on_body or finish() marks the transfer dirty.
        impl->deliver(t);
    });
}

void Client::cancel(RequestId id) {
    impl_->post([impl = impl_.get(), id] {
        auto t = impl->find(id);
        if (!t) return;
        // The easy handle goes first, so libcurl holds no pointer to the transfer when it leaves
        // the map. The local shared_ptr keeps it alive for the callbacks below. An unknown id is
        // ignored.
        impl->release(*t);
        impl->erase(id);
        if (auto done = std::move(t->on_meta)) done(fail("cancelled"));
        if (auto done = std::move(t->on_chunk)) done(fail("cancelled"));
    });
}

void Client::cancel_body(RequestId id) { cancel(id); }

}  // namespace framework::http
