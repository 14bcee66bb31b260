#include "discovery.hpp"

#include "utf8.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <thread>

namespace bridge {
namespace {

constexpr const char* identifier = "com.melvot.korvane";

const char* non_empty(const char* value) { return value && *value ? value : nullptr; }

bool fits_port(const Json& port) {
    if (port.is_number_unsigned()) return port.get<std::uint64_t>() <= 65535;
    if (port.is_number_integer()) {
        auto value = port.get<std::int64_t>();
        return value >= 0 && value <= 65535;
    }
    return false;
}

}  // namespace

std::optional<std::filesystem::path> state_dir_from(const Getenv& getenv_fn) {
    // An empty KORVANE_MCP_DIR would otherwise mean the working directory, which an agent client
    // picks: a mcp.json planted there could send the token to any port.
    if (const char* dir = non_empty(getenv_fn("KORVANE_MCP_DIR"))) return std::filesystem::path(dir);
    if (const char* data = non_empty(getenv_fn("XDG_DATA_HOME"))) return std::filesystem::path(data) / identifier;
    if (const char* home = non_empty(getenv_fn("HOME"))) {
        return std::filesystem::path(home) / ".local" / "share" / identifier;
    }
    return std::nullopt;
}

StateRead read_state_text(std::string_view text) {
    if (!valid_utf8(text)) return {};
    std::optional<Json> parsed = parse_json(text);
    if (!parsed || !parsed->is_object()) return {};
    const Json& state = *parsed;
    StateRead read;
    auto port = state.find("port");
    auto token = state.find("token");
    if (port != state.end() && fits_port(*port) && token != state.end() && token->is_string()) {
        read.endpoint = Endpoint{static_cast<std::uint16_t>(port->get<std::uint64_t>()), token->get<std::string>()};
    }
    auto settings = state.find("settings");
    if (settings != state.end() && settings->is_object()) {
        auto enabled = settings->find("enabled");
        if (enabled != settings->end() && enabled->is_boolean()) read.enabled = enabled->get<bool>();
    }
    return read;
}

namespace {

StateStamp stamp_of(const struct stat& file) {
    return StateStamp{static_cast<std::uint64_t>(file.st_dev), static_cast<std::uint64_t>(file.st_ino),
                      static_cast<std::int64_t>(file.st_size),  file.st_mtim.tv_sec,
                      file.st_mtim.tv_nsec,                     file.st_ctim.tv_sec,
                      file.st_ctim.tv_nsec};
}

// True when the file last changed more than `settle` before `now`.
bool settled(const struct stat& file, std::chrono::milliseconds settle, std::chrono::system_clock::time_point now) {
    auto since_epoch = std::chrono::seconds{file.st_ctim.tv_sec} + std::chrono::nanoseconds{file.st_ctim.tv_nsec};
    std::chrono::system_clock::time_point changed{
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch)};
    return changed + settle < now;
}

struct StateReading {
    StateRead read;
    std::optional<struct stat> file;  // what was read; none when nothing could be
};

StateReading read_state_at(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat file {};
    if (::fstat(fd, &file) != 0) {
        ::close(fd);
        return {};
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return {};
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return StateReading{read_state_text(text), file};
}

}  // namespace

StateRead read_state_file(const std::optional<std::filesystem::path>& dir) {
    if (!dir) return {};
    return read_state_at(*dir / "mcp.json").read;
}

std::optional<std::filesystem::path> installed_korvane(const std::filesystem::path& executable) {
    std::error_code error;
    auto real = std::filesystem::canonical(executable, error);
    if (error || !real.has_parent_path()) return std::nullopt;
    auto korvane = std::filesystem::canonical(real.parent_path() / "Korvane", error);
    if (error || !std::filesystem::is_regular_file(korvane, error)) return std::nullopt;
    return korvane;
}

StateRead Bridge::state() {
    if (!state_dir) return {};
    // Looked at before every attempt, so that a restarted main program is found at once; a stat
    // tells whether the file is still the one read last time.
    auto path = *state_dir / "mcp.json";
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0) {
        forget_state();
        return {};
    }
    {
        std::lock_guard lock(state_mutex);
        if (state_stamp && *state_stamp == stamp_of(now)) return state_read;
    }
    auto started = std::chrono::system_clock::now();
    StateReading reading = read_state_at(path);
    std::lock_guard lock(state_mutex);
    if (reading.file && settled(*reading.file, timing.state_settle, started)) {
        state_stamp = stamp_of(*reading.file);
        state_read = reading.read;
    } else {
        state_stamp.reset();
    }
    return reading.read;
}

void Bridge::forget_state() {
    std::lock_guard lock(state_mutex);
    state_stamp.reset();
}

StateWatch::StateWatch(const std::optional<std::filesystem::path>& dir) : dir_(dir) {
    if (dir_) fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) arm();
}

StateWatch::~StateWatch() {
    if (fd_ >= 0) ::close(fd_);
}

bool StateWatch::arm() {
    // The main program replaces the file by renaming a finished one over it; a writer that
    // writes in place shows as the close of a written file.
    watch_ = ::inotify_add_watch(fd_, dir_->c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE | IN_ONLYDIR);
    return watch_ >= 0;
}

void StateWatch::wait(std::chrono::milliseconds most) {
    if (fd_ >= 0 && watch_ < 0 && arm()) return;
    if (watch_ < 0) {
        std::this_thread::sleep_for(most);
        return;
    }
    auto deadline = std::chrono::steady_clock::now() + most;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd ready{fd_, POLLIN, 0};
        int got = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) std::this_thread::sleep_until(deadline);
            return;
        }
        alignas(inotify_event) char events[4096];
        bool seen = false;
        ssize_t length;
        while ((length = ::read(fd_, events, sizeof events)) > 0) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len > 0 && std::strcmp(event->name, "mcp.json") == 0) seen = true;
                // The directory itself went away: back to the tick until it is there again.
                if (event->mask & (IN_IGNORED | IN_Q_OVERFLOW)) {
                    if (event->mask & IN_IGNORED) watch_ = -1;
                    seen = true;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (seen) return;
    }
}

Delivery Bridge::deliver(const Headers& extra, const std::string& body, const std::string& key) {
    // Returns the delivery when an attempt settled it, nothing when nothing answered.
    auto attempt = [&](const StateRead& read) -> std::optional<Delivery> {
        if (!read.endpoint) return std::nullopt;
        Outcome outcome = send(extra, body, key, *read.endpoint);
        if (auto* reply = std::get_if<Reply>(&outcome)) return Delivery{std::move(*reply)};
        // A lost attempt is never repeated: the main program may have carried it out.
        if (std::holds_alternative<Lost>(outcome)) return Delivery{DeliveryError{lost_text}};
        forget_state();  // whatever the file looks like, nothing answered where it pointed
        return std::nullopt;
    };

    StateRead read = state();
    if (auto done = attempt(read)) return std::move(*done);
    if (read.enabled == false) return DeliveryError{mcp_off_text};

    hand_over_input();  // starting and waiting for the main program take long
    // Watched from before the launch, so that no write of the starting program goes unseen; the
    // tick still bounds each wait, for the deadline and for a cancellation.
    StateWatch watch(state_dir);
    {
        std::lock_guard lock(launch_mutex);
        auto now = std::chrono::steady_clock::now();
        if (last_launch && now - *last_launch < timing.wait) {
            // Another request started the main program a moment ago: wait for that start.
        } else if (last_launch && now - *last_launch < timing.launch_window) {
            return DeliveryError{unreachable_text};
        } else {
            if (!launcher || !launcher()) return DeliveryError{unreachable_text};
            last_launch = std::chrono::steady_clock::now();
        }
    }

    auto deadline = std::chrono::steady_clock::now() + timing.wait;
    for (;;) {
        if (std::chrono::steady_clock::now() >= deadline || is_cancelled(key)) return DeliveryError{unreachable_text};
        watch.wait(timing.poll);
        read = state();
        if (auto done = attempt(read)) return std::move(*done);
        if (read.enabled == false) return DeliveryError{mcp_off_text};
    }
}

}  // namespace bridge
