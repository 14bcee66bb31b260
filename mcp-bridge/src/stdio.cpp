#include "stdio.hpp"

#include "utf8.hpp"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace bridge {
namespace {

// Standard input cut into lines; only the thread that holds the reading turn touches it.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}

    // The next line without its line break (and a CR right before it), valid until the next
    // call; nothing once the input has ended or was stopped. A last line without its line break
    // still counts.
    std::optional<std::string_view> next() {
        for (;;) {
            if (stopped_) return std::nullopt;
            std::size_t end = pending_.find('\n', scanned_);
            if (end != std::string::npos) {
                std::string_view line(pending_.data() + start_, end - start_);
                start_ = scanned_ = end + 1;
                return without_cr(line);
            }
            if (at_end_) {
                stopped_ = true;
                if (start_ == pending_.size()) return std::nullopt;
                std::string_view line(pending_.data() + start_, pending_.size() - start_);
                start_ = pending_.size();
                return without_cr(line);
            }
            pending_.erase(0, start_);
            start_ = 0;
            scanned_ = pending_.size();
            char buffer[65536];
            ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                at_end_ = true;  // a read error ends the input like its end
                continue;
            }
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
    }

    void stop() { stopped_ = true; }

    int fd() const { return fd_; }
    // True when a line was read from the input and waits here, unseen by a watch on the input.
    bool holds_line() const {
        if (stopped_) return false;
        return pending_.find('\n', scanned_) != std::string::npos || (at_end_ && start_ < pending_.size());
    }

private:
    static std::string_view without_cr(std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

    int fd_;
    std::string pending_;
    std::size_t start_ = 0;    // where the next line begins in pending_
    std::size_t scanned_ = 0;  // no line break in pending_ before this offset
    bool at_end_ = false;
    bool stopped_ = false;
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

// The threads take turns at reading. The thread that reads a request serves it, and keeps the
// reading while nothing else arrives (an InputWatch sees to that); once a line follows, or the
// request must wait for long, it passes the reading on to an idle thread, or a new one, which
// reads the cancellations and the requests that follow. Requests one after the other so run on
// one thread and never wait for another to wake up. A thread whose request is answered waits for
// its next turn instead of ending, since starting a thread costs more than most answers take.
class Crew {
public:
    Crew(const std::shared_ptr<Bridge>& bridge, Output& output, int input)
        : bridge_(bridge), output_(output), reader_(input) {}

    // On the calling thread, which reads first: to the end of the input, then until every
    // request taken is answered.
    void run() {
        take_turns(true);
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(threads_);  // nobody starts a thread once the input has ended
        }
        for (auto& thread : threads) thread.join();
    }

private:
    void take_turns(bool reading) {
        for (;;) {
            if (!reading) {
                std::unique_lock lock(mutex_);
                ++idle_;
                wake_.wait(lock, [this] { return turn_free_ || ended_; });
                --idle_;
                if (!turn_free_) return;  // the input has ended and this thread's work with it
                turn_free_ = false;
            }
            std::optional<Json> request = read_request();
            if (!request) {
                {
                    std::lock_guard lock(mutex_);
                    ended_ = true;
                }
                wake_.notify_all();
                return;
            }
            // With nobody to take the reading over, this thread serves the request and reads on.
            if (reader_.holds_line()) {
                // The next line is here already, where no watch on the input would see it.
                reading = !pass_turn();
                serve(*bridge_, output_, *request);
                continue;
            }
            bool passed = false;
            InputWatch watch{reader_.fd(), [this, &passed] { passed = pass_turn(); }};
            watch_input(&watch);
            serve(*bridge_, output_, *request);
            watch_input(nullptr);
            reading = !passed;
        }
    }

    // False when no thread could take the reading over.
    bool pass_turn() {
        {
            std::lock_guard lock(mutex_);
            if (idle_ == 0) {
                try {
                    threads_.emplace_back([this] { take_turns(true); });
                    return true;
                } catch (const std::system_error&) {
                    return false;
                }
            }
            turn_free_ = true;
        }
        wake_.notify_one();
        return true;
    }

    // Handles lines until one is a request for a thread of its own; nothing once the input has
    // ended (a line that is not UTF-8 ends it too). "initialize" and messages without an id are
    // served here, before the next line is read.
    std::optional<Json> read_request() {
        while (auto line = reader_.next()) {
            if (!valid_utf8(*line)) {
                reader_.stop();
                return std::nullopt;
            }
            if (blank(*line)) continue;
            std::optional<Json> parsed = parse_json(*line);
            if (!parsed || !parsed->is_object()) {
                write_line(output_, Json{{"jsonrpc", "2.0"},
                                         {"id", nullptr},
                                         {"error", {{"code", -32700}, {"message", "Parse error"}}}});
                continue;
            }
            auto method = parsed->find("method");
            bool initialize = method != parsed->end() && method->is_string() && *method == "initialize";
            if (initialize || !parsed->contains("id")) {
                serve(*bridge_, output_, *parsed);
                continue;
            }
            return parsed;
        }
        return std::nullopt;
    }

    std::shared_ptr<Bridge> bridge_;
    Output& output_;
    LineReader reader_;  // the thread holding the reading turn alone uses it

    std::mutex mutex_;
    std::condition_variable wake_;
    std::size_t idle_ = 0;    // threads waiting for a turn
    bool turn_free_ = false;  // the reading waits for an idle thread to take it
    bool ended_ = false;
    std::vector<std::thread> threads_;
};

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
    Crew crew(bridge, output, input);
    crew.run();
}

}  // namespace bridge
