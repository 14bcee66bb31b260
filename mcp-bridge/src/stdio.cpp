#include "stdio.hpp"

#include "utf8.hpp"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace bridge {
namespace {

// Requests run on threads of their own, as many at once as are waiting for an answer; a thread
// whose request is answered waits for the next one instead of ending, since starting a thread
// cost more than most answers take.
class Workers {
public:
    ~Workers() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        wake_.notify_all();
        for (auto& thread : threads_) thread.join();
    }

    // False when no thread could be started for it.
    bool run(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            if (idle_ > jobs_.size()) {
                jobs_.push_back(std::move(job));
                wake_.notify_one();
                return true;
            }
        }
        try {
            threads_.emplace_back([this, first = std::move(job)]() mutable { work(std::move(first)); });
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

private:
    void work(std::function<void()> job) {
        for (;;) {
            job();
            std::unique_lock lock(mutex_);
            ++idle_;
            wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;  // closing, nothing left
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::size_t idle_ = 0;
    bool closing_ = false;
    std::vector<std::thread> threads_;  // touched by the reading thread only
};

bool blank(std::string_view line) {
    for (char c : line) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\v' && c != '\f') return false;
    }
    return true;
}

void serve(Bridge& bridge, Output& output, const Json& message) {
    try {
        if (auto reply = bridge.forward(message)) write_line(output, *reply);
    } catch (...) {
        // A failure inside one request must not take the others down.
    }
}

// Returns false when the input has to end here.
bool handle_line(const std::shared_ptr<Bridge>& bridge, Output& output, Workers& workers,
                 std::string_view line) {
    if (!valid_utf8(line)) return false;
    if (blank(line)) return true;
    std::optional<Json> parsed = parse_json(line);
    if (!parsed || !parsed->is_object()) {
        write_line(output, Json{{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", -32700}, {"message", "Parse error"}}}});
        return true;
    }
    Json& message = *parsed;
    auto method = message.find("method");
    bool initialize = method != message.end() && method->is_string() && *method == "initialize";
    if (initialize || !message.contains("id")) {
        serve(*bridge, output, message);
        return true;
    }

    // The job holds its own copy of the message, as a thread of its own did.
    auto job = [bridge, &output, message = std::move(message)] { serve(*bridge, output, message); };
    if (!workers.run(job)) {
        // No thread to be had: serve the request here rather than lose it.
        job();
    }
    return true;
}

}  // namespace

void write_line(Output& output, const Json& value) {
    std::string line = compact(value) + "\n";
    std::lock_guard lock(output.mutex);
    std::string_view rest = line;
    while (!rest.empty()) {
        ssize_t written = ::write(output.fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

void run_loop(const std::shared_ptr<Bridge>& bridge, int input, Output& output) {
    Workers workers;
    std::string pending;
    std::size_t scanned = 0;  // no line break before this offset of pending
    char buffer[65536];
    bool open = true;
    while (open) {
        ssize_t got = ::read(input, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t end; open && (end = pending.find('\n', scanned)) != std::string::npos; start = scanned) {
            std::string_view line(pending.data() + start, end - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            open = handle_line(bridge, output, workers, line);
            scanned = end + 1;
        }
        pending.erase(0, start);
        scanned = pending.size();
    }
    // A last line without its line break still counts.
    if (open && !pending.empty()) {
        std::string_view line = pending;
        if (line.back() == '\r') line.remove_suffix(1);
        handle_line(bridge, output, workers, line);
    }
    // Leaving the scope of workers waits for every request taken to be answered.
}

}  // namespace bridge
