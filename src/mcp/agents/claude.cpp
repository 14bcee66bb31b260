/*
 * Adds or removes the server entry in Claude Code by running that client's own program. Each
 * operation first reads the configuration file and finishes early if there is nothing to do or the
 * file cannot be read or parsed. Otherwise it looks for the program and runs it; a missing program
 * or a failed command gives Declined, which leaves the edit to the caller. Finished with an error
 * is different: it ends the matter without that fallback.
 */
#include "mcp/agents/claude.hpp"

#include <sys/stat.h>

#include <cstdlib>

#include "framework/log.hpp"
#include "mcp/agents/files.hpp"
#include "mcp/agents/json.hpp"

namespace mcp::agents::claude {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view log_target = "korvane_lib::mcp::agents::claude";
constexpr std::chrono::seconds shell_limit{3};
constexpr std::chrono::seconds claude_limit{20};

// Shared by remove() and by the replace step of upsert(), so both take the entry out of the same
// scope.
const std::vector<std::string> remove_args{"mcp", "remove", "--scope", "user", "korvane"};

// Any one of the owner, group and other execute bits is enough; directories are refused although
// they usually carry those bits.
bool executable(const fs::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

std::string trim(std::string_view s) {
    auto first = s.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) return {};
    auto last = s.find_last_not_of(" \t\r\n\v\f");
    return std::string(s.substr(first, last - first + 1));
}

// Three results: an error text, no entry, or a copy of the entry that outlives the parsed
// document. A missing file, a missing mcpServers and one that is not an object all count as no
// entry.
std::variant<std::optional<Json>, std::string> current(const fs::path& config) {
    auto text = read(config);
    if (auto* e = std::get_if<ReadError>(&text)) return e->message;
    if (std::holds_alternative<NoFile>(text)) return std::optional<Json>{};
    auto doc = json::parse_value(std::get<std::string>(text));
    if (!doc) return doc.error();
    auto servers = doc->find("mcpServers");
    if (servers == doc->end() || !servers->is_object()) return std::optional<Json>{};
    auto entry = servers->find("korvane");
    if (entry == servers->end()) return std::optional<Json>{};
    return std::optional<Json>{*entry};
}

}  // namespace

// The first look, before the program is searched for, tells only whether there is work; the second
// chooses between replace and add. For the bridge /a/b, {"command":"/a/b"} is up to date, while
// the same with "args":["x"] or any url needs work and is then replaced. Other keys are not
// compared.
Plan plan_add(const std::optional<Json>& current, const std::string& bridge, bool second_look) {
    if (current && current->is_object()) {
        auto command = current->find("command");
        auto args = current->find("args");
        bool up_to_date = command != current->end() && command->is_string() && command->get<std::string>() == bridge &&
                          !current->contains("url") &&
                          (args == current->end() || (args->is_array() && args->empty()));
        if (up_to_date) return Plan::up_to_date;
    }
    if (!second_look) return Plan::needs_work;
    return current ? Plan::replace : Plan::add;
}

std::optional<fs::path> find(const Env& env) {
    for (const fs::path& candidate : {env.home / ".claude/local/claude", env.home / ".local/bin/claude",
                                      fs::path("/opt/homebrew/bin") / "claude", fs::path("/usr/local/bin") / "claude"}) {
        if (executable(candidate)) return candidate;
    }
    const char* shell = std::getenv("SHELL");
    // A login shell reads the user's profile, so it can find a program on a PATH this process did
    // not inherit.
    Command command{(shell != nullptr && *shell != '\0') ? fs::path(shell) : fs::path("/bin/zsh"),
                    {"-lc", "command -v claude"}, {}, {}};
    auto ran = run(command, shell_limit);
    if (!ran || !ran->success) return std::nullopt;
    std::vector<std::string> lines;
    std::size_t pos = 0;
    // The bound includes the end, so empty output gives one empty line; pos then passes the size
    // and the loop stops.
    while (pos <= ran->out.size()) {
        std::size_t nl = ran->out.find('\n', pos);
        if (nl == std::string::npos) nl = ran->out.size();
        lines.push_back(trim(std::string_view(ran->out).substr(pos, nl - pos)));
        pos = nl + 1;
    }
    // Read from the end because a profile may print text first: "Welcome", then "/opt/x/claude"
    // gives the second. Answers without a leading slash, such as an alias, are passed over. The
    // last absolute path decides, even if it is not executable.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (!it->empty() && (*it)[0] == '/') {
            if (executable(*it)) return fs::path(*it);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::string> claude(const fs::path& program, const fs::path& home, const std::vector<std::string>& args) {
    std::vector<std::string> entries{program.parent_path().string(), "/opt/homebrew/bin", "/usr/local/bin"};
    // A colon inside a directory name would split it into two PATH entries.
    for (const std::string& e : entries)
        if (e.find(':') != std::string::npos) return "path segment contains separator `:`";
    std::string search = entries[0] + ":" + entries[1] + ":" + entries[2];
    // An empty PATH is not appended, since a trailing colon would add an empty entry, which means
    // the current directory.
    if (const char* path = std::getenv("PATH"); path != nullptr && *path != '\0') search += ":" + std::string(path);
    auto ran = run(Command{program, args, home, {"PATH=" + search}}, claude_limit);
    if (!ran) return ran.error();
    if (ran->success) return std::nullopt;
    // This may be an empty string, which still means failure: callers test whether a value is
    // present, not its text.
    return trim(ran->out + ran->err);
}

Outcome upsert(const Env& env, const fs::path& config, const std::string& bridge) {
    auto now = current(config);
    if (auto* error = std::get_if<std::string>(&now)) return Finished{false, *error};
    const auto& entry = std::get<std::optional<Json>>(now);
    if (plan_add(entry, bridge, false) == Plan::up_to_date) return Finished{false, std::nullopt};
    auto program = find(env);
    if (!program) return Declined{};
    // The old entry is taken out before the add. The result is ignored, because the add that
    // follows decides the outcome.
    if (plan_add(entry, bridge, true) == Plan::replace) (void)claude(*program, env.home, remove_args);
    // The "--" ends the options, so the bridge path is taken as the command to register.
    auto failed = claude(*program, env.home, {"mcp", "add", "--scope", "user", "korvane", "--", bridge});
    if (!failed) return Finished{true, std::nullopt};
    framework::log::warn(log_target, "MCP: claude mcp add failed, editing the file: " + *failed);
    return Declined{};
}

Outcome remove(const Env& env, const fs::path& config) {
    auto now = current(config);
    if (auto* error = std::get_if<std::string>(&now)) return Finished{false, *error};
    if (!std::get<std::optional<Json>>(now)) return Finished{false, std::nullopt};
    auto program = find(env);
    if (!program) return Declined{};
    auto failed = claude(*program, env.home, remove_args);
    if (!failed) return Finished{true, std::nullopt};
    framework::log::warn(log_target, "MCP: claude mcp remove failed, editing the file: " + *failed);
    return Declined{};
}

}  // namespace mcp::agents::claude
