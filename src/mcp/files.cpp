#include "mcp/files.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "mcp/text.hpp"
#include "secrets/write_file.hpp"

namespace mcp::files {
namespace {

using framework::Json;

const char* kind_of(const Json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return "a boolean";
    if (v.is_number()) return "a number";
    if (v.is_string()) return "a string";
    if (v.is_array()) return "a sequence";
    return "a map";
}

std::string wrong_type(const Json& v, const char* expected) {
    return std::string("invalid type: ") + kind_of(v) + ", expected " + expected;
}

framework::Result<bool> read_bool(const Json& v) {
    if (!v.is_boolean()) return framework::fail(wrong_type(v, "a boolean"));
    return v.get<bool>();
}

framework::Result<std::uint16_t> read_port(const Json& v) {
    if (v.is_number_unsigned() && v.get<std::uint64_t>() <= 65535) return static_cast<std::uint16_t>(v.get<std::uint64_t>());
    if (v.is_number_integer() && !v.is_number_unsigned())
        return framework::fail("invalid value: integer `" + framework::dump(v) + "`, expected u16");
    if (v.is_number_unsigned()) return framework::fail("invalid value: integer `" + framework::dump(v) + "`, expected u16");
    return framework::fail(wrong_type(v, "u16"));
}

// The JSON reader keeps the last of two equal keys; a stored object that names a member twice is
// refused as unreadable instead, so a hand-edited file never silently changes meaning.
bool has_duplicate_keys(std::string_view text) {
    bool duplicate = false;
    std::vector<std::vector<std::string>> seen;
    Json::parser_callback_t callback = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) seen.emplace_back();
        else if (event == Json::parse_event_t::object_end && !seen.empty()) seen.pop_back();
        else if (event == Json::parse_event_t::key && !seen.empty() && parsed.is_string()) {
            auto key = parsed.get<std::string>();
            for (const auto& k : seen.back())
                if (k == key) duplicate = true;
            seen.back().push_back(std::move(key));
        }
        return true;
    };
    auto parsed = Json::parse(text.begin(), text.end(), callback, false);
    return duplicate;
}

std::string os_error(int code) { return std::error_code(code, std::generic_category()).message(); }

}  // namespace

Json settings_json(const Settings& s) {
    Json j = Json::object();
    j["enabled"] = s.enabled;
    j["allowActions"] = s.allow_actions;
    j["port"] = s.port;
    j["showInMenuBar"] = s.show_in_menu_bar;
    return j;
}

framework::Result<Settings> settings_from_json(const Json& value) {
    if (!value.is_object()) return framework::fail(wrong_type(value, "struct Settings"));
    Settings s;
    for (const auto& [key, member] : value.items()) {
        if (key == "enabled" || key == "allowActions" || key == "showInMenuBar") {
            auto b = read_bool(member);
            if (!b) return framework::fail(b.error());
            (key == "enabled" ? s.enabled : key == "allowActions" ? s.allow_actions : s.show_in_menu_bar) = *b;
        } else if (key == "port") {
            auto p = read_port(member);
            if (!p) return framework::fail(p.error());
            s.port = *p;
        }
    }
    return s;
}

std::string state_text(const State& state) {
    Json j = Json::object();
    j["token"] = state.token;
    j["port"] = state.port ? Json(*state.port) : Json(nullptr);
    if (state.settings) j["settings"] = settings_json(*state.settings);
    return framework::dump(j, 2);
}

State parse_state(std::string_view text) {
    auto j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object() || has_duplicate_keys(text)) return {};
    State state;
    if (auto it = j.find("token"); it != j.end()) {
        if (!it->is_string()) return {};
        state.token = it->get<std::string>();
    }
    if (auto it = j.find("port"); it != j.end() && !it->is_null()) {
        auto p = read_port(*it);
        if (!p) return {};
        state.port = *p;
    }
    if (auto it = j.find("settings"); it != j.end() && !it->is_null()) {
        auto s = settings_from_json(*it);
        if (!s) return {};
        state.settings = *s;
    }
    return state;
}

framework::Result<State> read_state(const std::filesystem::path& dir) {
    std::ifstream in(dir / "mcp.json", std::ios::binary);
    if (!in) {
        int code = errno;
        if (code == ENOENT) return State{};
        return framework::fail(os_error(code ? code : EIO));
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return framework::fail(os_error(EIO));
    std::string text = bytes.str();
    if (!text::valid_utf8(text)) return framework::fail("stream did not contain valid UTF-8");
    return parse_state(text);
}

framework::Result<void> write_state(const std::filesystem::path& dir, const State& state) {
    return secrets::write_file(dir / "mcp.json", state_text(state));
}

std::optional<Settings> read_settings(const std::filesystem::path& dir) {
    std::lock_guard lock(FILE_LOCK);
    auto state = read_state(dir);
    if (!state) return std::nullopt;
    return state->settings;
}

framework::Result<void> write_settings(const std::filesystem::path& dir, const Settings& settings) {
    std::lock_guard lock(FILE_LOCK);
    auto state = read_state(dir);
    if (!state) return framework::fail(state.error());
    if (state->settings == settings) return {};
    state->settings = settings;
    return write_state(dir, *state);
}

framework::Result<std::string> new_token() {
    unsigned char raw[32];
    if (::getentropy(raw, sizeof raw) != 0) return framework::fail(os_error(errno));
    static const char* digits = "0123456789abcdef";
    std::string token;
    token.reserve(64);
    for (unsigned char b : raw) {
        token.push_back(digits[b >> 4]);
        token.push_back(digits[b & 15]);
    }
    return token;
}

framework::Result<std::string> ensure_token(const std::filesystem::path& dir) {
    std::lock_guard lock(FILE_LOCK);
    auto state = read_state(dir);
    if (!state) return framework::fail(state.error());
    if (state->token.size() >= MIN_TOKEN_BYTES) return state->token;
    auto token = new_token();
    if (!token) return framework::fail(token.error());
    state->token = *token;
    auto written = write_state(dir, *state);
    if (!written) return framework::fail(written.error());
    return *token;
}

framework::Result<void> set_port(const std::filesystem::path& dir, std::optional<std::uint16_t> port) {
    std::lock_guard lock(FILE_LOCK);
    auto state = read_state(dir);
    if (!state) return framework::fail(state.error());
    if (state->port == port) return {};
    state->port = port;
    return write_state(dir, *state);
}

framework::Result<void> clear_port(const std::filesystem::path& dir, std::uint16_t port) {
    std::lock_guard lock(FILE_LOCK);
    auto state = read_state(dir);
    if (!state) return framework::fail(state.error());
    if (state->port != port) return {};
    state->port.reset();
    return write_state(dir, *state);
}

}  // namespace mcp::files
