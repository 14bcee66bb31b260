#include "stdio.hpp"

#include "utf8.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

namespace bridge {
namespace {

struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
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
bool handle_line(const std::shared_ptr<Bridge>& bridge, Output& output, std::vector<Worker>& workers,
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

    std::erase_if(workers, [](Worker& worker) {
        if (!worker.done->load()) return false;
        worker.thread.join();  // it has finished; this only releases it
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread thread([bridge, &output, message, done]() mutable {
            serve(*bridge, output, message);
            done->store(true);
        });
        workers.push_back(Worker{std::move(thread), done});
    } catch (const std::system_error&) {
        // No thread to be had: serve the request here rather than lose it.
        serve(*bridge, output, message);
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
    std::vector<Worker> workers;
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
    for (auto& worker : workers) worker.thread.join();
}

}  // namespace bridge
