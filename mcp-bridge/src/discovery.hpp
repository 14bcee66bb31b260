#pragma once
// Where the main program keeps mcp.json, what the file says, and where the main program is
// installed next to this bridge.

#include "bridge.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace bridge {

using Getenv = std::function<const char*(const char*)>;

// KORVANE_MCP_DIR when set and not empty; else the main program's data directory
// ($XDG_DATA_HOME, or $HOME/.local/share, joined with "com.melvot.korvane"); else none.
std::optional<std::filesystem::path> state_dir_from(const Getenv& getenv_fn);

StateRead read_state_text(std::string_view text);
StateRead read_state_file(const std::optional<std::filesystem::path>& dir);

// The directory of the canonical executable when it also holds the main program "Korvane";
// the main program found there, canonical.
std::optional<std::filesystem::path> installed_korvane(const std::filesystem::path& executable);

// True when a process of this user runs exactly that executable.
bool main_program_runs(const std::filesystem::path& korvane);
// Starts the program detached: own session, stdio on /dev/null, no other descriptor inherited,
// default signal dispositions, no PATH lookup. True once it was executed.
bool spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args);

// Wakes the wait for a starting main program as soon as mcp.json is written or replaced in the
// state directory, instead of at the next tick. Without inotify, or while the directory does not
// exist yet, the wait is the tick alone; the directory is watched from the first wait after it
// appears.
class StateWatch {
public:
    explicit StateWatch(const std::optional<std::filesystem::path>& dir);
    ~StateWatch();
    StateWatch(const StateWatch&) = delete;
    StateWatch& operator=(const StateWatch&) = delete;

    // Returns when mcp.json changed, when the watch has just begun (the file may have changed
    // unseen before), or after `most`.
    void wait(std::chrono::milliseconds most);

private:
    bool arm();

    std::optional<std::filesystem::path> dir_;
    int fd_ = -1;
    int watch_ = -1;
};

// Finds the main program running or starts it with "--background" "--for-mcp"; a bridge with
// no install directory never starts anything.
Launcher install_launcher(std::optional<std::filesystem::path> korvane);

}  // namespace bridge
