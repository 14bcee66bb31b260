/*
 * Checks the agent catalog: the order and flags of its table, the server entries it generates,
 * where each client's configuration file lies and when a client counts as installed. The path
 * tests build an Env from a home directory and a set of variables, then ask an agent for its
 * config path or run its probe. Files and folders are created step by step in a temporary home, so
 * the order of the steps within a test matters. Only one test touches the real process
 * environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "mcp/agents/catalog.hpp"

namespace fs = std::filesystem;
using mcp::Env;
using mcp::agents::table::AGENTS;

namespace {

// A throwaway home directory, deleted with all its contents when the test ends, also when an
// expectation fails.
struct TempHome {
    fs::path dir;
    TempHome() {
        // mkdtemp overwrites the six X characters in place, so it needs this writable string and
        // not a literal.
        std::string tmpl = (fs::temp_directory_path() / "korvane-catalog-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
    }
    ~TempHome() { fs::remove_all(dir); }
    void make_dir(const fs::path& rel) { fs::create_directories(dir / rel); }
    void make_file(const fs::path& rel) {
        // ofstream does not create missing folders, so the parents must exist first.
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel) << "{}";
    }
};

// An unknown id throws, which GoogleTest reports as a failure of the running test, so a mistyped
// id cannot pass unnoticed.
const mcp::agents::table::Agent& agent(std::string_view id) {
    for (const auto& a : AGENTS)
        if (a.id == id) return a;
    throw std::runtime_error("no such agent");
}

// The lookup returns null for a variable that is not set, as getenv does. Its pointers refer into
// vars, which dies when this function returns, so with_vars has to copy what it keeps.
Env env_with(const fs::path& home, std::map<std::string, std::string> vars) {
    return Env{home, {}}.with_vars([&](const char* name) -> const char* {
        auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    });
}

}  // namespace

TEST(AgentsCatalog, TableHasTheTwentyTwoClientsInOrder) {
    std::vector<std::string_view> ids;
    for (const auto& a : AGENTS) ids.push_back(a.id);
    // Comparing vectors checks the order and the number of clients, so adding, removing or moving
    // a table row means editing this list.
    EXPECT_EQ(ids, (std::vector<std::string_view>{
                       "antigravity", "cline", "cline-cli", "claude-code", "claude-desktop", "codex", "cursor", "fx",
                       "gemini-cli", "goose", "github-copilot-cli", "grok-build", "kilo-code", "kimi-code", "kiro-cli",
                       "mastracode", "mcporter", "opencode", "pi", "vscode", "windsurf", "zed"}));
    EXPECT_EQ(agent("kiro-cli").name, "Kiro");
    EXPECT_EQ(agent("goose").name, "goose");
    for (const auto& a : AGENTS) {
        // Each flag is expected on exactly one client; comparing with the id test also catches a
        // flag that is set on any other row.
        EXPECT_EQ(a.strict_json, a.id == "github-copilot-cli") << a.id;
        EXPECT_EQ(a.is_private, a.id == "fx") << a.id;
    }
    // Member order reaches the files.
    auto goose = mcp::agents::table::goose("/b");
    std::vector<std::string> keys;
    for (auto it = goose.begin(); it != goose.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "description", "cmd", "args", "enabled", "envs", "type", "timeout"}));
    // dump without an indent writes compact JSON, so one string comparison covers names, order,
    // values and nesting.
    EXPECT_EQ(goose.dump(), R"({"name":"korvane","description":"","cmd":"/b","args":[],"enabled":true,"envs":{},"type":"stdio","timeout":300})");
    EXPECT_EQ(mcp::agents::table::opencode("/b").dump(),
              R"({"type":"local","command":["/b"],"environment":{},"enabled":true})");
}

TEST(AgentsCatalog, EnvironmentVariablesMoveConfigurationDirectories) {
    TempHome home;
    const fs::path h = home.dir;
    struct Case {
        const char* id;
        std::map<std::string, std::string> vars;
        fs::path config;
    };
    // Among the edge cases, an empty CODEX_HOME acts like an unset one and a relative CLINE_DIR
    // stays relative. The last two rows show that goose and opencode keep to the home's .config
    // even when XDG_CONFIG_HOME is set.
    const Case cases[] = {
        {"codex", {}, h / ".codex/config.toml"},
        {"codex", {{"CODEX_HOME", "/srv/codex"}}, "/srv/codex/config.toml"},
        {"codex", {{"CODEX_HOME", ""}}, h / ".codex/config.toml"},
        {"cline-cli", {{"CLINE_DIR", "rel/cline"}}, "rel/cline/data/settings/cline_mcp_settings.json"},
        {"github-copilot-cli", {{"COPILOT_HOME", "/c"}}, "/c/mcp-config.json"},
        {"grok-build", {{"GROK_HOME", "/g"}}, "/g/config.toml"},
        {"kimi-code", {{"KIMI_CODE_HOME", "/k"}}, "/k/mcp.json"},
        {"pi", {}, h / ".pi/agent/mcp.json"},
        {"pi", {{"PI_CODING_AGENT_DIR", "/p"}}, "/p/mcp.json"},
        {"zed", {{"XDG_CONFIG_HOME", "/x"}}, "/x/zed/settings.json"},
        {"claude-desktop", {}, h / ".config/Claude/claude_desktop_config.json"},
        {"claude-desktop", {{"XDG_CONFIG_HOME", "/x"}}, "/x/Claude/claude_desktop_config.json"},
        {"vscode", {{"XDG_CONFIG_HOME", "/x"}}, "/x/Code/User/mcp.json"},
        {"cline", {}, h / ".config/Code/User/globalStorage/saoudrizwan.claude-dev/settings/cline_mcp_settings.json"},
        {"goose", {{"XDG_CONFIG_HOME", "/x"}}, h / ".config/goose/config.yaml"},
        {"opencode", {{"XDG_CONFIG_HOME", "/x"}}, h / ".config/opencode/opencode.json"},
    };
    for (const Case& c : cases) EXPECT_EQ(agent(c.id).config(env_with(h, c.vars)), c.config) << c.id;

    // Codex counts as installed by home › .codex only, whatever CODEX_HOME says.
    home.make_dir("elsewhere");
    // The folder CODEX_HOME names does exist here, so the false probe shows that the variable is
    // not consulted, not merely that a folder is missing.
    Env moved = env_with(h, {{"CODEX_HOME", (h / "elsewhere").string()}});
    EXPECT_FALSE(agent("codex").probe(moved));
    home.make_dir(".codex");
    EXPECT_TRUE(agent("codex").probe(moved));
}

TEST(AgentsCatalog, ProcessVariablesAreCapturedOnce) {
    ::setenv("GROK_HOME", "/from/process", 1);
    ::setenv("KIMI_CODE_HOME", "", 1);
    // GROK_HOME is changed after this line, and the config path must still use the earlier value.
    // KIMI_CODE_HOME is set but empty, and must read back as null, like a variable that is not
    // set.
    Env env = Env{"/home/x", {}}.with_process_vars();
    ::setenv("GROK_HOME", "/changed", 1);
    EXPECT_EQ(agent("grok-build").config(env), "/from/process/config.toml");
    EXPECT_EQ(env.var("KIMI_CODE_HOME"), nullptr);
    ::unsetenv("GROK_HOME");
    ::unsetenv("KIMI_CODE_HOME");
    // Without a home directory there is no Env to build, so the call has to give an error.
    EXPECT_EQ(mcp::agent_env(std::nullopt).error(), "unknown path");
    EXPECT_EQ(mcp::agent_env(fs::path("/home/y"))->home, "/home/y");
}

TEST(AgentsCatalog, CandidateFilesAndProbes) {
    TempHome home;
    Env env{home.dir, {}};
    // With neither file present the .json path is the default; once both exist, .jsonc wins.
    EXPECT_EQ(agent("opencode").config(env), home.dir / ".config/opencode/opencode.json");
    home.make_file(".config/opencode/opencode.json");
    home.make_file(".config/opencode/opencode.jsonc");
    EXPECT_EQ(agent("opencode").config(env), home.dir / ".config/opencode/opencode.jsonc");
    // mcporter prefers the other way round: .jsonc is used only until a .json file appears beside
    // it.
    home.make_file(".mcporter/mcporter.jsonc");
    EXPECT_EQ(agent("mcporter").config(env), home.dir / ".mcporter/mcporter.jsonc");
    home.make_file(".mcporter/mcporter.json");
    EXPECT_EQ(agent("mcporter").config(env), home.dir / ".mcporter/mcporter.json");

    std::set<std::string_view> installed;
    auto probe_all = [&] {
        // Cleared on every run, so each comparison reflects the files present at that moment and
        // not earlier results.
        installed.clear();
        for (const auto& a : AGENTS)
            if (a.probe(env)) installed.insert(a.id);
    };
    probe_all();
    EXPECT_EQ(installed, (std::set<std::string_view>{"opencode", "mcporter"}));
    // Creating this folder also creates .config/Code/User above it, which is why vscode joins the
    // expected set below.
    home.make_dir(".config/Code/User/globalStorage/kilocode.kilo-code");
    home.make_dir(".config/Zed");
    home.make_dir(".cline/data/settings");
    // Only the folder is made here, and goose must stay out of the set until its config.yaml
    // exists.
    home.make_dir(".config/goose");
    probe_all();
    // Kilo Code and Zed by their second place; Cline CLI before its file exists; goose only by its file.
    EXPECT_EQ(installed, (std::set<std::string_view>{"opencode", "mcporter", "kilo-code", "zed", "cline-cli", "vscode"}));
    home.make_file(".config/goose/config.yaml");
    probe_all();
    EXPECT_TRUE(installed.count("goose"));
    // A bare file name has an empty parent path, which must not count as an existing folder.
    EXPECT_FALSE(mcp::agents::table::parent_exists("relative"));
}
