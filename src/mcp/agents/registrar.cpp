/*
 * Finds, adds and removes this program's server entry in the configuration files of the agents
 * listed in table::AGENTS. An edit reads the file, hands its text to the JSON, TOML or YAML editor
 * named by the agent's format, and saves only when the editor returns a new text. The agent
 * "claude-code" is first offered to the claude functions, and "opencode" has two possible places
 * for the entry, so both get their own branches. add and remove hold edit_lock over the whole list
 * and return one row per id, so a failure for one agent does not stop the rest; detection only
 * reads and takes no lock.
 */
#include <sys/stat.h>

#include <mutex>

#include "mcp/agents/agents.hpp"
#include "mcp/agents/claude.hpp"
#include "mcp/agents/files.hpp"
#include "mcp/agents/json.hpp"
#include "mcp/agents/toml.hpp"
#include "mcp/agents/yaml.hpp"

namespace mcp::agents {

namespace fs = std::filesystem;
using table::Agent;
using table::Format;

namespace {

// One add or remove at a time in the whole process: each is a read, an edit and a write of the
// same files, and two overlapping ones would otherwise drop one of the edits.
std::mutex edit_lock;

const std::string name(server_name);

framework::Result<Json> parse_value(Format format, const std::string& text) {
    switch (format) {
        case Format::json: return json::parse_value(text);
        case Format::toml: return toml::parse_value(text);
        case Format::yaml: return yaml::parse_value(text);
    }
    return framework::fail(unexpected());
}

// Null both for a missing key and for a value that is not an object, so callers can look up
// without testing the type first. A key holding JSON null still gives a pointer. The pointer
// refers into the given object, which must outlive it.
const Json* member(const Json& object, const std::string& key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The row starts as a success without change; a new text sets changed, an error clears success,
// and Unchanged leaves it as it is.
AgentResult result(std::string_view id, const fs::path& path, const Outcome& outcome) {
    AgentResult row{std::string(id), true, display(path), false, std::nullopt};
    if (std::holds_alternative<NewText>(outcome)) row.changed = true;
    if (auto* e = std::get_if<EditError>(&outcome)) row.success = false, row.error = e->message;
    return row;
}

// Saves a new text; the other outcomes pass through.
Outcome saved(const fs::path& path, const Outcome& outcome, const std::optional<std::string>& old_text,
              const Agent& agent) {
    // A failed save replaces the new text with an error, so the row built from the outcome does
    // not claim a change that never reached the disk.
    if (const auto* next = std::get_if<NewText>(&outcome)) {
        if (auto failed = save(path, next->text, old_text, agent.is_private)) return EditError{*failed};
    }
    return outcome;
}

// None unless the claude call finished; the caller then goes on to edit the file itself. A row
// with an error reports no change, even if done->changed is set.
std::optional<AgentResult> from_claude(const Agent& agent, const fs::path& path, const claude::Outcome& outcome) {
    const auto* done = std::get_if<claude::Finished>(&outcome);
    if (done == nullptr) return std::nullopt;
    AgentResult row{std::string(agent.id), !done->error, display(path), done->changed && !done->error, done->error};
    return row;
}

}  // namespace

Json to_json(const AgentResult& row) {
    Json out = Json::object();
    out["id"] = row.id;
    out["success"] = row.success;
    out["path"] = row.path;
    out["changed"] = row.changed;
    out["error"] = row.error ? Json(*row.error) : Json(nullptr);
    return out;
}

// The pointer refers into the table itself; null means the id is not listed.
const Agent* find(std::string_view id) {
    for (const Agent& agent : table::AGENTS)
        if (agent.id == id) return &agent;
    return nullptr;
}

AgentResult unknown(std::string_view id) { return {std::string(id), false, "", false, "Bilinmeyen uygulama."}; }

// Tells a server entry from an object that merely holds servers. A known type, a non-empty url or
// command, or a command array with at least one string is enough. Failing those, a boolean enabled
// or disabled counts only when type, command and url are all absent: {"enabled": false} is a
// server, {"type": "x", "enabled": true} is not.
bool is_opencode_server(const Json& v) {
    if (!v.is_object()) return false;
    auto text = [&](const char* key) -> const std::string* {
        const Json* m = member(v, key);
        return m != nullptr && m->is_string() ? &m->get_ref<const std::string&>() : nullptr;
    };
    if (const std::string* type = text("type"); type != nullptr && (*type == "local" || *type == "remote")) return true;
    if (const std::string* url = text("url"); url != nullptr && !url->empty()) return true;
    if (const std::string* command = text("command"); command != nullptr && !command->empty()) return true;
    if (const Json* command = member(v, "command"); command != nullptr && command->is_array()) {
        for (const Json& e : *command)
            if (e.is_string()) return true;
    }
    const Json* enabled = member(v, "enabled");
    const Json* disabled = member(v, "disabled");
    if (!(enabled != nullptr && enabled->is_boolean()) && !(disabled != nullptr && disabled->is_boolean())) return false;
    if (member(v, "type") != nullptr) return false;
    return member(v, "command") == nullptr && member(v, "url") == nullptr;
}

// Picks the key path under which an entry is written, following the layout already in the file. An
// existing entry of ours decides first, nested before direct; then any other server directly under
// "mcp" selects direct; then an existing "servers" container selects nested. So {"mcp":
// {"servers": {}}} gives nested, and a document without "mcp" gives direct.
std::vector<std::string> opencode_servers(const Json& document) {
    const std::vector<std::string> direct{"mcp"}, nested{"mcp", "servers"};
    const Json* mcp = member(document, "mcp");
    if (mcp == nullptr || !mcp->is_object()) return direct;
    const Json* servers = member(*mcp, "servers");
    // "servers" may itself be the name of a server, as in {"mcp": {"servers": {"type": "local"}}};
    // it is then no container and the result is direct.
    bool container = servers != nullptr && servers->is_object() && !is_opencode_server(*servers);
    if (container && member(*servers, name) != nullptr) return nested;
    if (const Json* ours = member(*mcp, name); ours != nullptr && is_opencode_server(*ours)) return direct;
    for (auto it = mcp->begin(); it != mcp->end(); ++it) {
        if (container && it.key() == "servers") continue;
        if (is_opencode_server(it.value())) return direct;
    }
    return container ? nested : direct;
}

Detection has_server(const Agent& agent, const fs::path& config) {
    auto text = read(config);
    if (auto* e = std::get_if<ReadError>(&text)) return e->message;
    // A file that does not exist is a plain absence, while one that cannot be read or parsed is
    // reported as an error text.
    if (std::holds_alternative<NoFile>(text)) return Absent{};
    auto doc = parse_value(agent.format, std::get<std::string>(text));
    if (!doc) return doc.error();
    // Both places are searched, whichever one opencode_servers would choose, matching
    // remove_server, which clears both.
    if (agent.id == "opencode") {
        const Json* mcp = member(*doc, "mcp");
        const Json* servers = mcp != nullptr ? member(*mcp, "servers") : nullptr;
        bool present = (servers != nullptr && member(*servers, name) != nullptr) || (mcp != nullptr && member(*mcp, name));
        return present ? Detection{Present{}} : Detection{Absent{}};
    }
    const Json* at = &*doc;
    // A step that is missing or not an object means absent rather than an error; an edit of the
    // same file may still fail on it.
    for (const std::string& key : agent.key_path) {
        at = member(*at, key);
        if (at == nullptr || !at->is_object()) return Absent{};
    }
    return member(*at, name) != nullptr ? Detection{Present{}} : Detection{Absent{}};
}

Json detect_agents(const Env& env) {
    Json rows = Json::array();
    for (const Agent& agent : table::AGENTS) {
        fs::path config = agent.config(env);
        Detection found = has_server(agent, config);
        Json row = Json::object();
        row["id"] = agent.id;
        row["name"] = agent.name;
        row["installed"] = agent.probe(env);
        row["configPath"] = display(config);
        // When the file could not be examined this is false and error holds the reason, so false
        // alone does not prove the entry is missing.
        row["ourServerInstalled"] = std::holds_alternative<Present>(found);
        const auto* error = std::get_if<std::string>(&found);
        row["error"] = error != nullptr ? Json(*error) : Json(nullptr);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Expects edit_lock to be held by the caller, as add does; the text read here must still be the
// file's text when it is saved.
AgentResult upsert_server(const Agent& agent, const Env& env, const std::string& bridge) {
    fs::path config = agent.config(env);
    if (agent.id == "claude-code") {
        if (auto row = from_claude(agent, config, claude::upsert(env, config, bridge))) return *row;
    }
    auto text = read(config);
    if (auto* e = std::get_if<ReadError>(&text)) return result(agent.id, config, EditError{e->message});
    // Stays empty when there is no file, which lets save tell a missing file from an empty one;
    // the editors see an empty text in both cases.
    std::optional<std::string> old_text;
    if (auto* t = std::get_if<std::string>(&text)) old_text = *t;
    const std::string& current = old_text ? *old_text : std::string();
    Json entry = agent.entry(bridge);
    Outcome outcome;
    switch (agent.format) {
        case Format::toml: outcome = toml::upsert(current, agent.key_path, name, entry); break;
        // The YAML editor takes a single key, so key_path must not be empty for such an agent and
        // keys after the first are not used.
        case Format::yaml: outcome = yaml::upsert(current, agent.key_path.front(), name, entry); break;
        case Format::json:
            if (agent.id == "opencode") {
                // Parsed only to choose the path; the edit itself works on the original text.
                auto doc = json::parse_value(current);
                if (!doc) {
                    outcome = EditError{doc.error()};
                    break;
                }
                auto path = opencode_servers(*doc);
                // Two keys means the nested layout, where the entry is written without "enabled".
                // entry is a local copy, so the direct layout is unaffected.
                if (path.size() == 2 && entry.is_object()) entry.erase("enabled");
                outcome = json::upsert(current, path, name, entry, agent.strict_json);
            } else {
                outcome = json::upsert(current, agent.key_path, name, entry, agent.strict_json);
            }
            break;
    }
    return result(agent.id, config, saved(config, outcome, old_text, agent));
}

AgentResult remove_server(const Agent& agent, const Env& env) {
    fs::path config = agent.config(env);
    if (agent.id == "claude-code") {
        if (auto row = from_claude(agent, config, claude::remove(env, config))) return *row;
    }
    auto text = read(config);
    if (auto* e = std::get_if<ReadError>(&text)) return result(agent.id, config, EditError{e->message});
    // Nothing to remove is a success without change, and no file is created.
    if (std::holds_alternative<NoFile>(text)) return result(agent.id, config, Unchanged{});
    const std::string& current = std::get<std::string>(text);
    Outcome outcome;
    switch (agent.format) {
        case Format::toml: outcome = toml::remove(current, agent.key_path, name); break;
        case Format::yaml: outcome = yaml::remove(current, agent.key_path.front(), name); break;
        case Format::json:
            if (agent.id == "opencode") {
                // The entry may stand in both places, so the second removal works on the text the
                // first one produced. If only the nested one existed, the second changes nothing
                // and the first result is kept; if the second fails, nothing is saved, not even
                // the first removal.
                Outcome first = json::remove(current, {"mcp", "servers"}, name, false);
                if (std::holds_alternative<EditError>(first)) {
                    outcome = first;
                    break;
                }
                const auto* first_text = std::get_if<NewText>(&first);
                Outcome second = json::remove(first_text ? first_text->text : current, {"mcp"}, name, false);
                if (std::holds_alternative<EditError>(second) || std::holds_alternative<NewText>(second)) outcome = second;
                else outcome = first;
            } else {
                outcome = json::remove(current, agent.key_path, name, agent.strict_json);
            }
            break;
    }
    return result(agent.id, config, saved(config, outcome, current, agent));
}

framework::Result<std::string> check_bridge(const fs::path& bridge) {
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat(bridge.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return framework::fail("Korvane’nin MCP köprüsü bulunamadı. Korvane’yi yeniden kur.");
    if (!valid_utf8(bridge.native())) return framework::fail("Korvane’nin yolu okunamadı.");
    return bridge.native();
}

framework::Result<Json> add(const std::vector<std::string>& ids, const Env& env, const fs::path& bridge) {
    // Checked before the lock and before any file is touched: a missing bridge fails the whole
    // call, whereas later errors appear in the rows.
    auto text = check_bridge(bridge);
    if (!text) return framework::fail(text.error());
    std::lock_guard<std::mutex> hold(edit_lock);
    Json rows = Json::array();
    for (const std::string& id : ids) {
        const Agent* agent = find(id);
        rows.push_back(to_json(agent ? upsert_server(*agent, env, *text) : unknown(id)));
    }
    return rows;
}

// Needs no bridge, so entries can still be removed after the bridge file is gone.
Json remove(const std::vector<std::string>& ids, const Env& env) {
    std::lock_guard<std::mutex> hold(edit_lock);
    Json rows = Json::array();
    for (const std::string& id : ids) {
        const Agent* agent = find(id);
        rows.push_back(to_json(agent ? remove_server(*agent, env) : unknown(id)));
    }
    return rows;
}

}  // namespace mcp::agents
