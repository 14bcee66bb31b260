/*
 * Exercises adding, removing and detecting the server entry in the configuration files of many
 * clients, kept as JSON, TOML or YAML. The fixture gives a test its own home directory with a
 * bridge program in it; the test then writes configurations, calls `agents::add` or
 * `agents::remove`, and checks the returned rows together with the text, backup, mode bits and
 * links on disk. A row tells success from change, so a second identical call succeeds with
 * `changed` false. SHELL, HOME and the umask belong to the whole process, and SetUp sets them
 * again before a test of the fixture runs.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/log.hpp"
#include "mcp/agents/agents.hpp"
#include "mcp/agents/files.hpp"
#include "mcp/agents/json.hpp"
#include "mcp/agents/toml.hpp"
#include "mcp/agents/yaml.hpp"

namespace fs = std::filesystem;
namespace agents = mcp::agents;
using agents::Json;

namespace {

// Turkish for "The settings file could not be written.", the message a user sees in the row when a
// write fails.
const std::string written_error = "Ayar dosyası yazılamadı.";

// Yields an empty string for a missing file as well, so absence is checked with `fs::exists`.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Truncates an existing file, which keeps its mode; a new one gets 0644 under the umask of 022
// from SetUp. It follows symbolic links.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Keeps the nine permission bits and follows links. A file that cannot be examined gives 0, which
// no expectation here uses.
mode_t mode_of(const fs::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// A temporary home directory, a bridge program inside it, and no `claude` to be found: the login
// shell is a program that fails.
class Registrar : public ::testing::Test {
protected:
    fs::path home;
    fs::path bridge;
    mcp::Env env;

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "korvane-registrar-XXXXXX").string();
        home = ::mkdtemp(tmpl.data());
        bridge = home / "opt/korvane/korvane-mcp";
        // Created without an execute bit, yet accepted by `agents::add` in these tests: being a
        // regular file is enough.
        write(bridge, "#!/bin/sh\n");
        env = mcp::Env{home, {}};
        ::setenv("SHELL", "/bin/false", 1);
        // Should a real claude be installed system-wide, it sees only this home directory.
        ::setenv("HOME", home.c_str(), 1);
        ::umask(022);
    }
    void TearDown() override {
        // A home directory left without owner permissions could not be emptied. This repairs the
        // top directory and nothing below it, so a test that locks a subdirectory has to unlock it
        // itself.
        fs::permissions(home, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(home);
    }

    Json add(const std::vector<std::string>& ids) { return add(ids, bridge); }
    Json add(const std::vector<std::string>& ids, const fs::path& with) {
        auto rows = agents::add(ids, env, with);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function has one to return.
        EXPECT_TRUE(rows.ok()) << rows.error();
        return rows.ok() ? *rows : Json();
    }
    // Dereferences the lookup unchecked, so the id must be in the catalogue.
    fs::path config(std::string_view id) { return agents::find(id)->config(env); }
    // Gives the first row with this id, or a null value if there is none.
    Json row(const Json& rows, std::string_view id) {
        for (const Json& r : rows)
            if (r["id"] == id) return r;
        return Json();
    }
};

// The row expected for a call that succeeded. Finding nothing to do is success too, with `changed`
// false and `error` null.
Json ok_row(std::string_view id, const fs::path& path, bool changed) {
    return Json{{"id", id}, {"success", true}, {"path", path.string()}, {"changed", changed}, {"error", nullptr}};
}

}  // namespace

TEST_F(Registrar, ListsEveryClientInCatalogueOrder) {
    Json rows = agents::detect_agents(env);
    // The size of the catalogue, written out: adding or dropping a client means changing this
    // number.
    ASSERT_EQ(rows.size(), 22u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]["id"], agents::table::AGENTS[i].id);
        EXPECT_FALSE(rows[i]["installed"]);
        EXPECT_FALSE(rows[i]["ourServerInstalled"]);
        EXPECT_TRUE(rows[i]["error"].is_null());
    }
    // Compares the order of the keys and not just their presence. The list is not alphabetical, so
    // the JSON type must keep insertion order.
    std::vector<std::string> keys;
    for (auto it = rows[0].begin(); it != rows[0].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "installed", "configPath", "ourServerInstalled", "error"}));

    // Not installed but holding the entry; a root of the wrong kind; a key path of the wrong kind.
    write(config("cursor"), R"({"mcpServers": {"korvane": null}})");
    write(config("windsurf"), "[]");
    write(config("kiro-cli"), R"({"mcpServers": 5})");
    // A directory where the file should be: the path exists, but reading it fails, which gives the
    // row an error of its own.
    fs::create_directories(config("pi"));
    rows = agents::detect_agents(env);
    // The name alone counts, even with null as its value.
    EXPECT_EQ(row(rows, "cursor")["ourServerInstalled"], true);
    EXPECT_EQ(row(rows, "cursor")["installed"], true);
    EXPECT_EQ(row(rows, "windsurf")["error"], agents::unexpected());
    // Detection passes over a key path of the wrong type without an error, whereas adding to such
    // a file is refused.
    EXPECT_EQ(row(rows, "kiro-cli")["error"], nullptr);
    EXPECT_EQ(row(rows, "pi")["error"], "Ayar dosyası okunamadı.");
}

TEST_F(Registrar, AddsAgainUnchangedAndRemoves) {
    const std::vector<std::string> ids{"cursor", "codex", "goose", "fx", "github-copilot-cli", "opencode", "claude-code"};
    // The one configuration that exists before the call, and so the one that can have a backup
    // afterwards.
    write(config("goose"), "GOOSE_MODEL: x\n");
    Json rows = add(ids);
    ASSERT_EQ(rows.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(rows[i], ok_row(ids[i], config(ids[i]), true)) << rows[i];
    // No backup for files that did not exist; the one that did has its old text backed up.
    EXPECT_FALSE(fs::exists(agents::backup_path(config("cursor"))));
    EXPECT_EQ(slurp(agents::backup_path(config("goose"))), "GOOSE_MODEL: x\n");
    // The default for a new file is 0644, while `fx` gets a private file in a private directory,
    // 0600 inside 0700.
    EXPECT_EQ(mode_of(config("cursor")), 0644u);
    EXPECT_EQ(mode_of(config("fx")), 0600u);
    EXPECT_EQ(mode_of(config("fx").parent_path()), 0700u);
    // Read back with the parser of each format, as the container differs by client: `mcp` in one,
    // `mcp_servers` in the other.
    EXPECT_EQ(agents::json::parse_value(slurp(config("opencode")))->at("mcp").at("korvane").at("enabled"), true);
    EXPECT_EQ(agents::toml::parse_value(slurp(config("codex")))->at("mcp_servers").at("korvane").at("command"),
              bridge.string());
    for (const Json& r : agents::detect_agents(env))
        EXPECT_EQ(r["ourServerInstalled"], std::find(ids.begin(), ids.end(), r["id"]) != ids.end()) << r;

    // Again: nothing written, modification time and backups untouched.
    auto before = fs::last_write_time(config("cursor"));
    // Deleted so that a backup showing up again would give away a needless write.
    fs::remove(agents::backup_path(config("goose")));
    rows = add(ids);
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(rows[i], ok_row(ids[i], config(ids[i]), false)) << rows[i];
    EXPECT_EQ(fs::last_write_time(config("cursor")), before);
    EXPECT_FALSE(fs::exists(agents::backup_path(config("goose"))));

    // A changed entry is refreshed; the backup holds the text from just before.
    std::string stale = R"({"mcpServers": {"korvane": {"command": "/old"}}})";
    write(config("cursor"), stale);
    ::chmod(config("cursor").c_str(), 0640);
    EXPECT_EQ(add({"cursor"})[0]["changed"], true);
    EXPECT_EQ(slurp(agents::backup_path(config("cursor"))), stale);
    // 0640 differs from the 0644 of a new file, so finding it on both the file and its backup
    // shows that the mode was carried over.
    EXPECT_EQ(mode_of(config("cursor")), 0640u);
    EXPECT_EQ(mode_of(agents::backup_path(config("cursor"))), 0640u);

    rows = agents::remove(ids, env);
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(rows[i], ok_row(ids[i], config(ids[i]), true)) << rows[i];
    for (const Json& r : agents::detect_agents(env)) EXPECT_EQ(r["ourServerInstalled"], false) << r;
    // The `extensions` section made for the entry stays behind empty, and the setting that was
    // there before is untouched.
    EXPECT_EQ(agents::yaml::parse_value(slurp(config("goose"))).value(), Json::parse(R"({"GOOSE_MODEL": "x", "extensions": {}})"));
    rows = agents::remove(ids, env);
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(rows[i]["changed"], false);
    // Leftover temporaries never stay behind.
    for (const auto& e : fs::recursive_directory_iterator(home))
        EXPECT_EQ(e.path().string().find(".korvane-tmp"), std::string::npos) << e.path();
}

TEST_F(Registrar, RowsForUnknownIdsRepeatsAndMissingFiles) {
    // Ids are handled one by one in the given order. The first `cursor` writes, the repeat finds
    // the entry in place, and `Cursor` is unknown because ids are case sensitive. An unknown id
    // fails its own row without stopping the others.
    Json rows = add({"nope", "cursor", "cursor", "Cursor"});
    EXPECT_EQ(rows[0], (Json{{"id", "nope"}, {"success", false}, {"path", ""}, {"changed", false}, {"error", "Bilinmeyen uygulama."}}));
    EXPECT_EQ(rows[1]["changed"], true);
    EXPECT_EQ(rows[2]["changed"], false);
    EXPECT_EQ(rows[3]["error"], "Bilinmeyen uygulama.");
    EXPECT_EQ(agents::remove({"windsurf"}, env)[0], ok_row("windsurf", config("windsurf"), false));
    // Removing from a missing file must not create its directory on the way.
    EXPECT_FALSE(fs::exists(config("windsurf").parent_path()));
    EXPECT_EQ(add({}), Json::array());
}

TEST_F(Registrar, WholeCommandChecksOfAnAdd) {
    const std::string missing = "Korvane’nin MCP köprüsü bulunamadı. Korvane’yi yeniden kur.";
    // The bridge is checked before any client, so this fails even with an empty list of ids, and
    // as an error of the whole call instead of a row.
    EXPECT_EQ(agents::add({}, env, home / "absent").error(), missing);
    EXPECT_EQ(agents::add({"cursor"}, env, home).error(), missing);  // a directory
    // The byte 0xff does not occur in valid UTF-8, so this path cannot be written as text into a
    // configuration. The escape ends at the slash, which is no hexadecimal digit.
    fs::path odd = home / "k\xff/korvane-mcp";
    // The file must exist, or the call would fail for a missing bridge and not for its name.
    write(odd, "");
    EXPECT_EQ(agents::add({"cursor"}, env, odd).error(), "Korvane’nin yolu okunamadı.");
    EXPECT_FALSE(fs::exists(config("cursor")));
}

TEST_F(Registrar, RefusesFilesOfTheWrongShapeAndLeavesThemAlone) {
    struct Case {
        const char* id;
        std::string text;
        std::string error;
    };
    // Wrong shapes in all three formats. Text that parses but has a root or section of the wrong
    // type is unexpected; text that does not parse is corrupt.
    const Case cases[] = {
        {"cursor", "[1]", agents::unexpected()},
        {"windsurf", R"({"mcpServers": "x"})", agents::unexpected()},
        {"kiro-cli", "{mcpServers: {}}", std::string(agents::corrupt_text)},
        {"codex", "mcp_servers = 5\n", agents::unexpected()},
        {"goose", "extensions: [a]\n", agents::unexpected()},
        {"opencode", "{\"mcp\": ", std::string(agents::corrupt_text)},
    };
    for (const Case& c : cases) {
        write(config(c.id), c.text);
        // Both calls finish before the loop body runs, the add first, so the checks on the file
        // after the loop cover the two together.
        for (const Json& r : {add({c.id})[0], agents::remove({c.id}, env)[0]}) {
            EXPECT_EQ(r["success"], false) << c.id;
            EXPECT_EQ(r["error"], c.error) << c.id;
        }
        EXPECT_EQ(slurp(config(c.id)), c.text);
        // No backup either, since it belongs to a write and none took place.
        EXPECT_FALSE(fs::exists(agents::backup_path(config(c.id))));
    }
}

TEST_F(Registrar, SymbolicLinksAndPlantedFiles) {
    // The link stays; the file it leads to is replaced, its backup beside it.
    fs::path real = home / "dotfiles/cursor.json";
    write(real, "{}");
    fs::create_directories(config("cursor").parent_path());
    fs::create_symlink(real, config("cursor"));
    EXPECT_EQ(add({"cursor"})[0]["changed"], true);
    EXPECT_TRUE(fs::is_symlink(config("cursor")));
    EXPECT_NE(slurp(real).find("korvane"), std::string::npos);
    // The backup path comes from the link's target, so it lies in `dotfiles` and not beside the
    // link.
    EXPECT_EQ(slurp(agents::backup_path(real)), "{}");

    // A dangling link cannot be written.
    fs::create_directories(config("windsurf").parent_path());
    fs::create_symlink(home / "gone/mcp.json", config("windsurf"));
    EXPECT_EQ(add({"windsurf"})[0]["error"], written_error);
    // Neither the target nor its directory may be created for a link that leads nowhere.
    EXPECT_FALSE(fs::exists(home / "gone"));

    // A link planted where the temporary or the backup goes is not followed, and the file stays as it was.
    fs::path victim = home / "victim";
    write(victim, "precious");
    write(config("kiro-cli"), "{}");
    fs::path tmp = config("kiro-cli");
    // `+=` appends to the file name itself, while `/` would name something inside a directory. The
    // result is the configuration's path with `.korvane-tmp` at its end.
    tmp += ".korvane-tmp";
    fs::create_symlink(victim, tmp);
    // An occupied temporary name makes the write fail; the link is not cleared away to make room.
    EXPECT_EQ(add({"kiro-cli"})[0]["error"], written_error);
    // A link planted as the backup is replaced by the backup itself, never written through.
    write(config("mastracode"), "{}");
    fs::create_symlink(victim, agents::backup_path(config("mastracode")));
    EXPECT_EQ(add({"mastracode"})[0]["changed"], true);
    EXPECT_FALSE(fs::is_symlink(agents::backup_path(config("mastracode"))));
    EXPECT_EQ(slurp(agents::backup_path(config("mastracode"))), "{}");
    // Checked after both attempts, so it covers the temporary and the backup at once.
    EXPECT_EQ(slurp(victim), "precious");
    EXPECT_EQ(slurp(config("kiro-cli")), "{}");
}

TEST_F(Registrar, ReadOnlyDirectory) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    write(config("cursor"), "{}");
    ::chmod(config("cursor").parent_path().c_str(), 0555);
    // With mode 0555 on the directory the file can still be read, but no new file can be created
    // beside it, so the add gets as far as writing and fails there.
    std::vector<std::string> logged;
    framework::log::set_sink([&](framework::log::Level, std::string_view, std::string_view m) { logged.emplace_back(m); });
    EXPECT_EQ(add({"cursor"})[0]["error"], written_error);
    // The sink holds a reference to the local `logged`, so it must be taken down before the test
    // returns. The mode is put back next because TearDown repairs the home directory alone.
    framework::log::set_sink({});
    ::chmod(config("cursor").parent_path().c_str(), 0755);
    EXPECT_EQ(slurp(config("cursor")), "{}");
    ASSERT_EQ(logged.size(), 1u);
    // `rfind` with position 0 tests for a prefix. What follows the colon is left out of the
    // comparison.
    EXPECT_EQ(logged[0].rfind("MCP: could not write " + config("cursor").string() + ": ", 0), 0u) << logged[0];
}

// A read-only configuration file stays read-only, and the read-only backup of one change never
// blocks the next.
TEST_F(Registrar, ReadOnlyFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    const fs::path path = config("cursor");
    write(path, "{}");
    ::chmod(path.c_str(), 0444);
    // A second bridge path makes the entry differ, so the next add has to write again and meets
    // the read-only backup of the first.
    const fs::path other = home / "elsewhere/korvane-mcp";
    write(other, "#!/bin/sh\n");
    std::string before = slurp(path);
    // Opening a 0444 file for writing would fail for an ordinary user, so success means that the
    // file was replaced by way of its writable directory.
    EXPECT_EQ(add({"cursor"})[0]["changed"], true);
    std::string added = slurp(path);
    EXPECT_EQ(slurp(agents::backup_path(path)), before);
    EXPECT_EQ(add({"cursor"}, other)[0]["changed"], true);
    // Holds the text after the first add and no longer `{}`: the backup goes one change back, not
    // to the beginning.
    EXPECT_EQ(slurp(agents::backup_path(path)), added);
    EXPECT_EQ(agents::remove({"cursor"}, env)[0]["changed"], true);
    EXPECT_FALSE((*agents::json::parse_value(slurp(path)))["mcpServers"].contains("korvane"));
    // Still 0444 after two adds and a removal.
    EXPECT_EQ(mode_of(path), 0444u);
}

TEST_F(Registrar, OpenCodeChoosesWhereServersStand) {
    fs::path path = config("opencode");
    // Only a container of named servers: the entry goes in it, without "enabled".
    write(path, R"({"mcp": {"servers": {"jira": {"type": "remote", "url": "https://x"}}}})");
    add({"opencode"});
    Json doc = *agents::json::parse_value(slurp(path));
    // The place decides the shape of the entry as well: under `mcp.servers` it has no `enabled`,
    // directly under `mcp` it does.
    EXPECT_FALSE(doc["mcp"]["servers"]["korvane"].contains("enabled"));
    EXPECT_FALSE(doc["mcp"].contains("korvane"));
    // Servers directly under "mcp": the entry goes beside them, with "enabled".
    write(path, R"({"mcp": {"jira": {"type": "local", "command": ["j"]}}})");
    add({"opencode"});
    doc = *agents::json::parse_value(slurp(path));
    EXPECT_EQ(doc["mcp"]["korvane"]["enabled"], true);
    // Both places are cleaned in one write.
    write(path, R"({"mcp": {"korvane": {"type": "local"}, "servers": {"korvane": {}, "x": {"url": "u"}}}})");
    EXPECT_EQ(agents::remove({"opencode"}, env)[0]["changed"], true);
    EXPECT_EQ(*agents::json::parse_value(slurp(path)), Json::parse(R"({"mcp": {"servers": {"x": {"url": "u"}}}})"));
    // The backup still has both entries. Had the two places been cleaned in separate writes, the
    // second backup would lack the entry removed first.
    EXPECT_EQ(slurp(agents::backup_path(path)),
              R"({"mcp": {"korvane": {"type": "local"}, "servers": {"korvane": {}, "x": {"url": "u"}}}})");
}

TEST(AgentsOpenCode, RecognisesServerEntries) {
    struct Case {
        const char* value;
        bool server;
    };
    // A command may be text or an array holding at least one text, so `[1, "x"]` passes and `[1]`
    // does not. An empty `url` does not count. A boolean `enabled` is enough by itself, even when
    // false, but not beside a command of the wrong type.
    const Case cases[] = {
        {R"("x")", false},
        {R"({"type": "remote"})", true},
        {R"({"url": "http://x"})", true},
        {R"({"url": ""})", false},
        {R"({"command": "x"})", true},
        {R"({"command": [1, "x"]})", true},
        {R"({"command": [1]})", false},
        {R"({"enabled": false})", true},
        {R"({"disabled": true, "type": 3})", false},
        {R"({"enabled": "yes"})", false},
        {R"({"enabled": true, "command": 5})", false},
    };
    for (const Case& c : cases) EXPECT_EQ(agents::is_opencode_server(Json::parse(c.value)), c.server) << c.value;
    using P = std::vector<std::string>;
    // With no `mcp` section at all, the path defaults to servers standing directly under it.
    EXPECT_EQ(agents::opencode_servers(Json::parse(R"({})")), P{"mcp"});
    EXPECT_EQ(agents::opencode_servers(Json::parse(R"({"mcp": {"servers": {}}})")), (P{"mcp", "servers"}));
    // "servers" that is itself a server entry is a server named "servers".
    EXPECT_EQ(agents::opencode_servers(Json::parse(R"({"mcp": {"servers": {"type": "local"}}})")), P{"mcp"});
    // An entry of ours already in `servers` settles the choice, even with another server directly
    // under `mcp`, so that a later add updates it and does not create a second one.
    EXPECT_EQ(agents::opencode_servers(Json::parse(R"({"mcp": {"servers": {"korvane": {}}, "a": {"url": "u"}}})")),
              (P{"mcp", "servers"}));
    // With `servers` empty, the server beside it decides, and the entry goes directly under `mcp`.
    EXPECT_EQ(agents::opencode_servers(Json::parse(R"({"mcp": {"servers": {}, "a": {"url": "u"}}})")), P{"mcp"});
}
