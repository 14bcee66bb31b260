#pragma once
// The state file mcp.json: the bearer token, the bound port and the MCP settings. It is the only
// thing the bridge program reads from the main program, so its bytes are part of the contract.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "framework/json.hpp"
#include "framework/result.hpp"

namespace mcp::files {

struct Settings {
    bool enabled = false;
    bool allow_actions = false;
    std::uint16_t port = 41234;
    bool show_in_menu_bar = true;

    bool operator==(const Settings&) const = default;
};

struct State {
    std::string token;
    std::optional<std::uint16_t> port;
    std::optional<Settings> settings;
};

// Serialises every read-modify-write of mcp.json inside this process; across processes on one data
// directory an advisory lock on mcp.json.lock, taken after it, does the same. The bridge program
// reads without a lock and relies on the writer's atomic rename.
inline std::mutex FILE_LOCK;

// All four members in their fixed order; compact for the web UI, nested inside mcp.json.
framework::Json settings_json(const Settings& settings);
// Every member optional; other names ignored; a member of the wrong type fails the whole value.
framework::Result<Settings> settings_from_json(const framework::Json& value);

// The exact bytes of mcp.json: two-space indent, token, port, settings, no final line break.
std::string state_text(const State& state);
// Text that is not a State of the expected shape reads as the empty State.
State parse_state(std::string_view text);

// These two take no lock: callers hold both locks.
framework::Result<State> read_state(const std::filesystem::path& dir);
framework::Result<void> write_state(const std::filesystem::path& dir, const State& state);

std::optional<Settings> read_settings(const std::filesystem::path& dir);
framework::Result<void> write_settings(const std::filesystem::path& dir, const Settings& settings);
framework::Result<std::string> ensure_token(const std::filesystem::path& dir);
framework::Result<void> set_port(const std::filesystem::path& dir, std::optional<std::uint16_t> port);
framework::Result<void> clear_port(const std::filesystem::path& dir, std::uint16_t port);

// 64 lowercase hexadecimal characters from 32 bytes of the operating system's random source.
framework::Result<std::string> new_token();

inline constexpr std::size_t MIN_TOKEN_BYTES = 32;

}  // namespace mcp::files
