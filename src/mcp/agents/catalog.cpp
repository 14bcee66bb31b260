/*
 * Describes each supported client as one table row: where its configuration file is, how to tell
 * it is installed, and what entry to put in it. The rows hold function pointers taking the
 * environment, so paths are worked out afresh at each call and can change with a variable or with
 * the files on disk. Nothing here writes; the file system is only asked whether paths exist. The
 * array's length is fixed at 22: a further row does not compile until the number grows, and a
 * missing one would leave a row with null functions.
 */
#include "mcp/agents/catalog.hpp"

#include <sys/stat.h>

namespace mcp::agents::table {

namespace fs = std::filesystem;

bool path_exists(const fs::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The candidates' order is their priority, and the fallback is returned without being checked, so
// the result may name a file that does not exist yet.
fs::path first_existing(const fs::path& dir, const std::vector<std::string_view>& candidates,
                        std::string_view fallback) {
    for (auto name : candidates) {
        fs::path candidate = dir / name;
        if (path_exists(candidate)) return candidate;
    }
    return dir / fallback;
}

// A bare file name has no parent, and the root is its own parent; both count as having none.
// Without the second test "/" would be reported as having an existing parent.
bool parent_exists(const fs::path& path) {
    if (!path.has_parent_path() || path.parent_path() == path) return false;
    return path_exists(path.parent_path());
}

namespace {

// (VARIABLE or home › fallback): the variable's value is used as it is, relative or not.
fs::path base(const Env& env, std::string_view variable, std::string_view fallback) {
    if (const fs::path* value = env.var(variable)) return *value;
    // The fallback must be relative: joining an absolute path with this operator would drop the
    // home directory.
    return env.home / fallback;
}

}  // namespace

// The rows for Claude Desktop, VS Code and the Cline extension build on this directory, so a
// change here moves all of them.
fs::path app_support(const Env& env) { return base(env, "XDG_CONFIG_HOME", ".config"); }
fs::path zed_dir(const Env& env) { return base(env, "XDG_CONFIG_HOME", ".config") / "zed"; }
fs::path kilo_dir(const Env& env) { return base(env, "XDG_CONFIG_HOME", ".config") / "kilo"; }
// Does not follow XDG_CONFIG_HOME: with it set to /x, Zed's directory becomes /x/zed while this
// stays under the home directory.
fs::path goose_config(const Env& env) { return env.home / ".config/goose/config.yaml"; }
// The variable stands for the whole .cline directory: CLINE_DIR=/c gives
// /c/data/settings/cline_mcp_settings.json.
fs::path cline_cli_config(const Env& env) {
    return base(env, "CLINE_DIR", ".cline") / "data/settings/cline_mcp_settings.json";
}
fs::path cline_extension_config(const Env& env) {
    return app_support(env) / "Code/User" / "globalStorage/saoudrizwan.claude-dev/settings/cline_mcp_settings.json";
}

// The bridge path goes in as one string and is not split at spaces. An entry of this shape is what
// the Claude plan accepts as up to date, so a change to the command or arguments here has to be
// matched there.
Json standard(const std::string& bridge) {
    Json e = Json::object();
    e["command"] = bridge;
    // An explicit empty array is written as [], whereas a default-constructed value would be
    // written as null.
    e["args"] = Json::array();
    return e;
}

// Extends the standard entry, so whatever changes there reaches both Cline rows too.
Json cline(const std::string& bridge) {
    Json e = standard(bridge);
    e["disabled"] = false;
    return e;
}

// The command is an array whose first element is the program, so there is no separate args key.
// For the bridge /a/b it is ["/a/b"].
Json fx(const std::string& bridge) {
    Json e = Json::object();
    e["type"] = "local";
    e["command"] = Json::array({bridge});
    e["enabled"] = true;
    return e;
}

// Differs from the fx entry by an environment object. The OpenCode and Kilo Code rows share it, so
// a change made for one affects the other.
Json opencode(const std::string& bridge) {
    Json e = Json::object();
    e["type"] = "local";
    e["command"] = Json::array({bridge});
    e["environment"] = Json::object();
    e["enabled"] = true;
    return e;
}

// The keys are cmd and envs here, not command and env as in other entries. The name repeats the
// server's name and must change together with it.
Json goose(const std::string& bridge) {
    Json e = Json::object();
    e["name"] = "korvane";
    e["description"] = "";
    e["cmd"] = bridge;
    e["args"] = Json::array();
    e["enabled"] = true;
    e["envs"] = Json::object();
    e["type"] = "stdio";
    e["timeout"] = 300;
    return e;
}

// Besides the standard keys it carries the type and a tools list holding the single string "*".
Json copilot(const std::string& bridge) {
    Json e = Json::object();
    e["type"] = "stdio";
    e["command"] = bridge;
    e["args"] = Json::array();
    e["tools"] = Json::array({"*"});
    return e;
}

// Names the connection kind under transport, where the Copilot entry uses type.
Json kimi(const std::string& bridge) {
    Json e = Json::object();
    e["transport"] = "stdio";
    e["command"] = bridge;
    e["args"] = Json::array();
    return e;
}

// The empty env is an object, not an array like args, so the two must not be built alike.
Json zed(const std::string& bridge) {
    Json e = Json::object();
    e["source"] = "custom";
    e["command"] = bridge;
    e["args"] = Json::array();
    e["env"] = Json::object();
    return e;
}

namespace {

using F = Format;

// Takes a path relative to the home directory; a leading slash would discard the home part.
fs::path at_home(const Env& env, const char* rel) { return env.home / rel; }

}  // namespace

// Captureless lambdas keep each row's paths next to its id.
const std::array<Agent, 22> AGENTS{{
    {"antigravity", "Antigravity", {"mcpServers"},
     [](const Env& e) { return at_home(e, ".gemini/config/mcp_config.json"); },
     [](const Env& e) { return path_exists(at_home(e, ".gemini/config")); }, standard, F::json},
    {"cline", "Cline", {"mcpServers"}, cline_extension_config,
     [](const Env& e) { return parent_exists(cline_extension_config(e)); }, cline, F::json},
    {"cline-cli", "Cline CLI", {"mcpServers"}, cline_cli_config,
     [](const Env& e) { return parent_exists(cline_cli_config(e)); }, cline, F::json},
    {"claude-code", "Claude Code", {"mcpServers"}, [](const Env& e) { return at_home(e, ".claude.json"); },
     [](const Env& e) { return path_exists(at_home(e, ".claude")); }, standard, F::json},
    {"claude-desktop", "Claude Desktop", {"mcpServers"},
     [](const Env& e) { return app_support(e) / "Claude/claude_desktop_config.json"; },
     [](const Env& e) { return path_exists(app_support(e) / "Claude"); }, standard, F::json},
    {"codex", "Codex", {"mcp_servers"}, [](const Env& e) { return base(e, "CODEX_HOME", ".codex") / "config.toml"; },
     [](const Env& e) { return path_exists(at_home(e, ".codex")); }, standard, F::toml},
    {"cursor", "Cursor", {"mcpServers"}, [](const Env& e) { return at_home(e, ".cursor/mcp.json"); },
     [](const Env& e) { return path_exists(at_home(e, ".cursor")); }, standard, F::json},
    {"fx", "fx", {"mcp"}, [](const Env& e) { return at_home(e, ".fx/mcp.json"); },
     [](const Env& e) { return path_exists(at_home(e, ".fx")); }, fx, F::json, false, true},
    {"gemini-cli", "Gemini CLI", {"mcpServers"}, [](const Env& e) { return at_home(e, ".gemini/settings.json"); },
     [](const Env& e) { return path_exists(at_home(e, ".gemini")); }, standard, F::json},
    {"goose", "goose", {"extensions"}, goose_config, [](const Env& e) { return path_exists(goose_config(e)); }, goose,
     F::yaml},
    {"github-copilot-cli", "GitHub Copilot CLI", {"mcpServers"},
     [](const Env& e) { return base(e, "COPILOT_HOME", ".copilot") / "mcp-config.json"; },
     [](const Env& e) { return path_exists(base(e, "COPILOT_HOME", ".copilot")); }, copilot, F::json, true},
    {"grok-build", "Grok Build", {"mcp_servers"},
     [](const Env& e) { return base(e, "GROK_HOME", ".grok") / "config.toml"; },
     [](const Env& e) { return path_exists(base(e, "GROK_HOME", ".grok")); }, standard, F::toml},
    {"kilo-code", "Kilo Code", {"mcp"}, [](const Env& e) { return first_existing(kilo_dir(e), {"kilo.jsonc"}, "kilo.json"); },
     [](const Env& e) {
         // Either directory is enough to count as installed. When only the extension's storage
         // exists, the configuration path still points into the kilo directory, which may not be
         // there yet.
         return path_exists(kilo_dir(e)) || path_exists(app_support(e) / "Code/User" / "globalStorage/kilocode.kilo-code");
     },
     opencode, F::json},
    {"kimi-code", "Kimi Code", {"mcpServers"},
     [](const Env& e) { return base(e, "KIMI_CODE_HOME", ".kimi-code") / "mcp.json"; },
     [](const Env& e) { return path_exists(base(e, "KIMI_CODE_HOME", ".kimi-code")); }, kimi, F::json},
    {"kiro-cli", "Kiro", {"mcpServers"}, [](const Env& e) { return at_home(e, ".kiro/settings/mcp.json"); },
     [](const Env& e) { return path_exists(at_home(e, ".kiro")); }, standard, F::json},
    {"mastracode", "Mastra Code", {"mcpServers"}, [](const Env& e) { return at_home(e, ".mastracode/mcp.json"); },
     [](const Env& e) { return path_exists(at_home(e, ".mastracode")); }, standard, F::json},
    {"mcporter", "MCPorter", {"mcpServers"},
     [](const Env& e) { return first_existing(at_home(e, ".mcporter"), {"mcporter.json", "mcporter.jsonc"}, "mcporter.json"); },
     [](const Env& e) { return path_exists(at_home(e, ".mcporter")); }, standard, F::json},
    {"opencode", "OpenCode", {"mcp"},
     [](const Env& e) {
         // With both files present opencode.jsonc wins, since it is listed first; with neither,
         // the path names opencode.json.
         return first_existing(at_home(e, ".config/opencode"), {"opencode.jsonc", "opencode.json"}, "opencode.json");
     },
     [](const Env& e) { return path_exists(at_home(e, ".config/opencode")); }, opencode, F::json},
    {"pi", "Pi", {"mcpServers"}, [](const Env& e) { return base(e, "PI_CODING_AGENT_DIR", ".pi/agent") / "mcp.json"; },
     [](const Env& e) { return path_exists(base(e, "PI_CODING_AGENT_DIR", ".pi/agent")); }, standard, F::json},
    {"vscode", "VS Code", {"servers"}, [](const Env& e) { return app_support(e) / "Code/User" / "mcp.json"; },
     [](const Env& e) { return path_exists(app_support(e) / "Code/User"); }, standard, F::json},
    {"windsurf", "Windsurf", {"mcpServers"}, [](const Env& e) { return at_home(e, ".codeium/windsurf/mcp_config.json"); },
     [](const Env& e) { return path_exists(at_home(e, ".codeium/windsurf")); }, standard, F::json},
    {"zed", "Zed", {"context_servers"}, [](const Env& e) { return zed_dir(e) / "settings.json"; },
     [](const Env& e) { return path_exists(zed_dir(e)) || path_exists(app_support(e) / "Zed"); }, zed, F::json},
}};

}  // namespace mcp::agents::table
