#pragma once
// The bridge between an agent client's stdio and the main program's MCP endpoint: one `Bridge`
// per process, shared by all its threads.

#include "http.hpp"
#include "json_text.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace bridge {

// The fixed windows of the program; tests build a `Bridge` with shorter ones.
struct Timing {
    std::chrono::milliseconds wait{15000};           // how long a request waits for a start
    std::chrono::milliseconds launch_window{60000};  // how long one launch counts
    std::chrono::milliseconds poll{250};
    // A reading of mcp.json is kept only for a file changed at least this long ago: file times
    // tick coarsely (up to 2 s on some file systems), so a later rewrite of a younger file could
    // carry the same times and size.
    std::chrono::milliseconds state_settle{2000};
    HttpTimeouts http;
};

// What mcp.json says; every problem reads as "no endpoint, enabled not given".
struct StateRead {
    std::optional<Endpoint> endpoint;
    std::optional<bool> enabled;
};

// Which file, and which content of it, a reading of mcp.json came from.
struct StateStamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_s = 0, modified_ns = 0, changed_s = 0, changed_ns = 0;
    bool operator==(const StateStamp&) const = default;
};

struct Flight {
    int stream = -1;  // duplicate of the current attempt's socket, so the reading thread can cut it
    bool cancelled = false;
};

// True when the main program runs or was started.
using Launcher = std::function<bool()>;

// One of the three delivery failure texts.
struct DeliveryError {
    std::string text;
};
using Delivery = std::variant<Reply, DeliveryError>;

struct Bridge {
    std::optional<std::filesystem::path> state_dir;
    Launcher launcher;
    Timing timing;

    std::mutex version_mutex;
    std::optional<std::string> negotiated_version;

    std::mutex launch_mutex;
    std::optional<std::chrono::steady_clock::time_point> last_launch;

    std::mutex flights_mutex;
    std::map<std::string, Flight> flights;

    // The last reading of mcp.json, used again while the file is the same one unchanged.
    std::mutex state_mutex;
    std::optional<StateStamp> state_stamp;
    StateRead state_read;

    // The line to write for one message, or nothing (notifications, client answers,
    // cancellations, cancelled requests).
    std::optional<Json> forward(const Json& message);
    bool is_cancelled(const std::string& key);
    // mcp.json as it is now: read again whenever the file was replaced or changed.
    StateRead state();
    // The next state() reads the file whatever it looks like.
    void forget_state();
    // One HTTP attempt for the request under `key`, registered in the in-flight table.
    Outcome send(const Headers& extra, const std::string& body, const std::string& key, const Endpoint& endpoint);
    // The first attempt, then starting the main program and waiting for it.
    Delivery deliver(const Headers& extra, const std::string& body, const std::string& key);
};

// The bridge as the program runs it: state directory from the environment, launcher for the
// install directory of this executable.
std::shared_ptr<Bridge> new_bridge();

inline constexpr const char* lost_text =
    "Korvane’yle bağlantı yanıt gelmeden koptu. İşlemin yapılıp yapılmadığını Korvane’de kontrol et.";
inline constexpr const char* unreachable_text =
    "Korvane’ye bağlanılamadı. Korvane’yi aç ve MCP bölümünde MCP sunucusunu aç.";
inline constexpr const char* mcp_off_text = "Korvane’de MCP kapalı. Korvane › MCP’den aç.";

Json error_reply(const Json& id, const std::string& message);

}  // namespace bridge
