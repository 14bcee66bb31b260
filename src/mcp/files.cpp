/*
 * Keeps the state file mcp.json in a data directory and turns it into a State and back. An
 * operation on the file takes Locked, calls read_state, changes one member and finishes with
 * settle or write_state, so that two writers cannot lose each other's change. A failed lock or
 * read ends the operation before anything is written. Text that can be read but does not parse
 * counts as an empty State, and the next change then replaces it.
 */
#include "mcp/files.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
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

// Accepts 0 to 65535. Parsed text gives unsigned numbers for non-negative integers, so 65536 and
// -1 fail as "invalid value", while 80.0 is a float and fails as "invalid type". A Json built in
// code from a signed int fails too, even when it is in range.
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
        // Returning true keeps the element, so the parser goes on to visit the rest of the text.
        return true;
    };
    // Run only for its callback. Broken text does not throw here but ends the walk early, which is
    // why parse_state tests for a failed parse first.
    auto parsed = Json::parse(text.begin(), text.end(), callback, false);
    return duplicate;
}

std::string os_error(int code) { return std::error_code(code, std::generic_category()).message(); }

std::string store_error(int code) { return secrets::file_error(std::error_code(code, std::generic_category())); }

// Opens a file of the data directory without following a link and without blocking on a FIFO;
// anything but a regular file is refused.
int open_regular(const std::filesystem::path& path, int flags, int& error) {
    // The mode counts only when O_CREAT makes the file, and O_NOFOLLOW guards only the last part
    // of the path. O_CLOEXEC matters for the lock file: a started program that inherited the
    // descriptor would keep the advisory lock held after this process closed its own.
    int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // The type is checked on the open descriptor, not on the path, so the file that was checked is
    // the file that gets used.
    struct stat st{};
    if (::fstat(fd, &st) != 0) error = errno;
    else if (S_ISDIR(st.st_mode)) error = EISDIR;
    else if (!S_ISREG(st.st_mode)) error = EINVAL;
    else return fd;
    ::close(fd);
    return -1;
}

// One read-modify-write of mcp.json: this process's FILE_LOCK, then an advisory lock on
// mcp.json.lock, which another process on the same data directory (a second session, an
// automation run) takes too. Closing the descriptor releases the advisory lock.
class Locked {
public:
    // Without create, a missing data directory is no error: there is nothing to read yet.
    static framework::Result<std::unique_ptr<Locked>> take(const std::filesystem::path& dir, bool create) {
        // The constructor waits for FILE_LOCK, so the mutex comes before the advisory lock. Each
        // early return below destroys the object and thereby frees what was taken so far.
        auto held = std::unique_ptr<Locked>(new Locked);
        if (create) {
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
            if (ec) return framework::fail(secrets::file_error(ec));
        }
        int error = 0;
        held->fd_ = open_regular(dir / "mcp.json.lock", O_RDWR | O_CREAT, error);
        if (held->fd_ < 0) {
            // The caller then holds FILE_LOCK alone; fd_ stays -1 and the destructor has nothing
            // to close.
            if (!create && error == ENOENT) return held;
            return framework::fail(store_error(error));
        }
        // Blocks until the other holder lets go. A signal that interrupts the wait is no failure,
        // so the call is repeated.
        while (::flock(held->fd_, LOCK_EX) != 0)
            if (errno != EINTR) return framework::fail(store_error(errno));
        return held;
    }
    // The body runs before the members are destroyed, so the advisory lock is released first and
    // FILE_LOCK after it, the reverse of the order in take.
    ~Locked() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    Locked() : process_(FILE_LOCK) {}
    std::unique_lock<std::mutex> process_;
    int fd_ = -1;
};

// The token is readable by the owner only, also when nothing else needs writing: a file that was
// left wider (by hand, a restored backup) is made private.
framework::Result<void> keep_private(const std::filesystem::path& dir) {
    int error = 0;
    int fd = open_regular(dir / "mcp.json", O_RDONLY, error);
    if (fd < 0) return {};  // missing, or not ours to change: the next write replaces it
    struct stat st{};
    // Only bits outside owner read and write matter: 0644 leaves 0044 and is changed to 0600,
    // while 0600 and 0400 leave 0 and are not touched.
    bool ok = ::fstat(fd, &st) == 0 && ((st.st_mode & 07777 & ~0600) == 0 || ::fchmod(fd, 0600) == 0);
    // Saved before close, which may overwrite errno; it has a meaning only when ok is false.
    error = errno;
    ::close(fd);
    if (!ok) return framework::fail(store_error(error));
    return {};
}

// Writes the state when it changed, else only keeps the file private.
framework::Result<void> settle(const std::filesystem::path& dir, const State& state, bool changed) {
    return changed ? write_state(dir, state) : keep_private(dir);
}

}  // namespace

Json settings_json(const Settings& s) {
    Json j = Json::object();
    j["enabled"] = s.enabled;
    j["allowActions"] = s.allow_actions;
    j["port"] = s.port;
    j["showInMenuBar"] = s.show_in_menu_bar;
    return j;
}

// Absent members keep the defaults of Settings, so {} gives port 41234. A member that is present
// but null fails, unlike a null "settings" in parse_state.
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
    // A missing port is written as null, whereas missing settings leave their name out altogether;
    // parse_state reads both forms as absent.
    j["port"] = state.port ? Json(*state.port) : Json(nullptr);
    if (state.settings) j["settings"] = settings_json(*state.settings);
    return framework::dump(j, 2);
}

// One bad member discards the whole state: with port 70000 the token is lost too, and the next
// ensure_token makes a new one. Null is accepted for port and settings but not for token.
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
        // No file yet is the normal first start. Other open errors are reported, so that callers
        // stop instead of replacing a file they could not read.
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

// None stands for three cases alike: the lock failed, the file could not be read, or no settings
// are stored. The data directory is not created just for reading.
std::optional<Settings> read_settings(const std::filesystem::path& dir) {
    auto lock = Locked::take(dir, false);
    if (!lock) return std::nullopt;
    auto state = read_state(dir);
    if (!state) return std::nullopt;
    (void)keep_private(dir);
    return state->settings;
}

framework::Result<void> write_settings(const std::filesystem::path& dir, const Settings& settings) {
    auto lock = Locked::take(dir, true);
    if (!lock) return framework::fail(lock.error());
    auto state = read_state(dir);
    if (!state) return framework::fail(state.error());
    // An empty optional differs from every value, so the first save is written even when the
    // settings equal the defaults.
    bool changed = state->settings != settings;
    state->settings = settings;
    return settle(dir, *state, changed);
}

framework::Result<std::string> new_token() {
    unsigned char raw[32];
    if (::getentropy(raw, sizeof raw) != 0) return framework::fail(os_error(errno));
    static const char* digits = "0123456789abcdef";
    std::string token;
    token.reserve(64);
    for (unsigned char b : raw) {
        // High half first, so the byte 0x3f becomes "3f" and 32 bytes give 64 characters.
        token.push_back(digits[b >> 4]);
        token.push_back(digits[b & 15]);
    }
    return token;
}

framework::Result<std::string> ensure_token(const std::filesystem::path& dir) {
    auto lock = Locked::take(dir, true);
    if (!lock) return framework::fail(lock.error());
    auto state = read_state(dir);
    if (!state) return framework::fail(state.error());
    // A long enough token is reused, so repeated calls return the same one; an empty or shorter
    // token is replaced.
    if (state->token.size() >= MIN_TOKEN_BYTES) {
        auto kept = keep_private(dir);
        if (!kept) return framework::fail(kept.error());
        return state->token;
    }
    auto token = new_token();
    if (!token) return framework::fail(token.error());
    state->token = *token;
    // Written before it is returned: a caller must not get a token that the file does not hold.
    auto written = write_state(dir, *state);
    if (!written) return framework::fail(written.error());
    return *token;
}

framework::Result<void> set_port(const std::filesystem::path& dir, std::optional<std::uint16_t> port) {
    auto lock = Locked::take(dir, true);
    if (!lock) return framework::fail(lock.error());
    auto state = read_state(dir);
    if (!state) return framework::fail(state.error());
    bool changed = state->port != port;
    state->port = port;
    return settle(dir, *state, changed);
}

framework::Result<void> clear_port(const std::filesystem::path& dir, std::uint16_t port) {
    auto lock = Locked::take(dir, true);
    if (!lock) return framework::fail(lock.error());
    auto state = read_state(dir);
    if (!state) return framework::fail(state.error());
    // Clears only the port the caller names. If another session has stored 41235 meanwhile, a call
    // with 41234 leaves it in place; an empty port does not match either.
    bool changed = state->port == port;
    if (changed) state->port.reset();
    return settle(dir, *state, changed);
}

}  // namespace mcp::files
