/*
 * Exercises running a child process under a time limit, and adding, removing and locating an MCP
 * server entry by way of a `claude` command line program. Shell scripts written into temporary
 * directories play the program and the login shell. The fake program appends a line to a log and
 * leaves the configuration alone, so a test writes the configuration first, calls `upsert` or
 * `remove`, then compares the log with the lines it expects. An outcome is either Finished, with a
 * changed flag and an optional error, or Declined, which goes with a warning caught through the
 * log sink.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/log.hpp"
#include "mcp/agents/claude.hpp"

namespace fs = std::filesystem;
namespace claude = mcp::agents::claude;
using namespace std::chrono_literals;

namespace {

struct TempDir {
    fs::path dir;
    TempDir() {
        // `mkdtemp` overwrites the trailing X characters in place, so the template has to be a
        // writable string that is still alive during the call.
        std::string tmpl = (fs::temp_directory_path() / "korvane-claude-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(dir); }
};

// Makes missing parent directories first, because an output stream does not create them. The
// stream is a temporary that closes at the end of its statement; a script still open for writing
// could not be executed on Linux. Without a third argument the file gets mode 0600, which is not
// executable.
void write(const fs::path& path, const std::string& text, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, perms);
}

// A file that cannot be opened reads as an empty string, so a caller that must tell missing from
// empty has to check for existence.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const auto executable = fs::perms::owner_all;

// A home directory with a fake `claude` in ~/.local/bin that logs its working directory, PATH and
// arguments and exits with `code` after printing `message`.
struct FakeClaude {
    // Stands first because `log`, `config` and `env` are initialised from `home.dir`, and members
    // are initialised in declaration order.
    TempDir home;
    fs::path log = home.dir / "calls.log";
    fs::path config = home.dir / ".claude.json";
    mcp::Env env{home.dir, {}};

    explicit FakeClaude(int code = 0, const std::string& message = "") {
        // `${PATH%%:*}` cuts from the first colon on, so `/h/.local/bin:/usr/bin` is logged as
        // `/h/.local/bin`. The message is the format string of the shell's `printf`: a backslash
        // and `n` in it come out as a line end, and it must hold no single quote or percent sign.
        write(home.dir / ".local/bin/claude",
              "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$(pwd)\" \"${PATH%%:*}\" \"$*\" >> '" + log.string() + "'\nprintf '" +
                  message + "'\nexit " + std::to_string(code) + "\n",
              executable);
    }
    // The log is created by the first run of the script, so an empty result means that the program
    // was not started.
    std::string calls() const { return fs::exists(log) ? slurp(log) : ""; }
    // The log line expected for one call: the program is to run in the home directory, with its
    // own directory first in PATH.
    std::string line(const std::string& args) const {
        return home.dir.string() + "|" + (home.dir / ".local/bin").string() + "|" + args + "\n";
    }
};

// Lives outside CaptureLog because the sink is a lambda without captures; the constructor empties
// it so that messages from an earlier test do not count.
std::vector<std::string> warnings;

struct CaptureLog {
    CaptureLog() {
        warnings.clear();
        framework::log::set_sink([](framework::log::Level, std::string_view, std::string_view m) { warnings.emplace_back(m); });
    }
    ~CaptureLog() { framework::log::set_sink({}); }
};

}  // namespace

TEST(AgentsClaudeRun, ReadsOutputWhileTheChildRuns) {
    // More than a pipe holds: reading only after exit would stall until the limit.
    auto start = std::chrono::steady_clock::now();
    auto ran = claude::run({"/bin/sh", {"-c", "head -c 1000000 /dev/zero; echo done >&2"}, {}, {}}, 10s);
    ASSERT_TRUE(ran.ok()) << ran.error();
    EXPECT_TRUE(ran->success);
    EXPECT_EQ(ran->out.size(), 1000000u);
    EXPECT_EQ(ran->err, "done\n");
    // Half of the 10s limit, which tells a run that ended by itself from one that waited the limit
    // out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    // A process it leaves behind holding the pipes does not keep us waiting.
    start = std::chrono::steady_clock::now();
    // The background `sleep` inherits both pipes, so their end of file comes after 5 seconds,
    // while the shell exits at once. Returning within 3 seconds means the shell's exit ends the
    // wait, with the output written so far still collected.
    ran = claude::run({"/bin/sh", {"-c", "sleep 5 & echo hi; exit 3"}, {}, {}}, 10s);
    ASSERT_TRUE(ran.ok());
    // A non-zero exit is a result and not an error: `ok()` holds, `success` is false and the
    // output is kept.
    EXPECT_FALSE(ran->success);
    EXPECT_EQ(ran->out, "hi\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST(AgentsClaudeRun, LimitAndStartFailures) {
    auto start = std::chrono::steady_clock::now();
    auto ran = claude::run({"/bin/sh", {"-c", "sleep 5"}, {}, {}}, 200ms);
    EXPECT_EQ(ran.error(), "timed out");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    // A program that cannot be started gives an error, unlike one that starts and exits with a
    // failure.
    EXPECT_FALSE(claude::run({"/nonexistent/claude", {}, {}, {}}, 1s).ok());
    TempDir dir;
    // The third field is the working directory and the fourth adds environment variables. `cat` is
    // there to read stdin: with an open terminal it would wait until the limit.
    ran = claude::run({"/bin/sh", {"-c", "pwd; echo \"$KORVANE_X\"; cat"}, dir.dir, {"KORVANE_X=1"}}, 5s);
    ASSERT_TRUE(ran.ok());
    // Resolved because `pwd` may print the real path when the temporary directory is reached
    // through a link.
    EXPECT_EQ(ran->out, fs::canonical(dir.dir).string() + "\n1\n");  // stdin is /dev/null
}

TEST(AgentsClaude, PlansAnAdd) {
    using claude::Plan;
    const std::string b = "/b";
    struct Case {
        const char* entry;  // JSON or "" for none
        bool second;
        Plan plan;
    };
    // A matching entry is up to date whatever `second` says, and a missing `args` equals an empty
    // one. Otherwise `second` false yields needs_work, and true names the step: replace if an
    // entry exists, add if none does. An extra `url` counts as a difference even though the
    // command matches.
    const Case cases[] = {
        {R"({"command": "/b", "args": []})", false, Plan::up_to_date},
        {R"({"command": "/b"})", true, Plan::up_to_date},
        {R"({"command": "/b", "args": ["x"]})", false, Plan::needs_work},
        {R"({"command": "/b", "url": "http://x"})", true, Plan::replace},
        {R"({"command": "/other"})", true, Plan::replace},
        {"", false, Plan::needs_work},
        {"", true, Plan::add},
    };
    for (const Case& c : cases) {
        std::optional<mcp::agents::Json> current;
        // An empty text leaves the optional without a value, which stands for no entry at all.
        if (*c.entry) current = mcp::agents::Json::parse(c.entry);
        EXPECT_EQ(claude::plan_add(current, b, c.second), c.plan) << c.entry;
    }
}

TEST(AgentsClaude, AddThroughTheProgram) {
    struct Case {
        const char* what;
        std::string config;  // "" for no file
        bool changed;
        std::vector<std::string> calls;
    };
    const std::string add = "mcp add --scope user korvane -- /opt/k/korvane-mcp";
    const std::string rm = "mcp remove --scope user korvane";
    const Case cases[] = {
        {"up to date: nothing run", R"({"mcpServers": {"korvane": {"command": "/opt/k/korvane-mcp"}}})", false, {}},
        {"another command: removed, then added", R"({"mcpServers": {"korvane": {"command": "/old"}}})", true, {rm, add}},
        {"no file: added", "", true, {add}},
    };
    for (const Case& c : cases) {
        FakeClaude fake;
        if (!c.config.empty()) write(fake.config, c.config);
        auto outcome = claude::upsert(fake.env, fake.config, "/opt/k/korvane-mcp");
        ASSERT_TRUE(std::holds_alternative<claude::Finished>(outcome)) << c.what;
        EXPECT_EQ(std::get<claude::Finished>(outcome).changed, c.changed) << c.what;
        EXPECT_FALSE(std::get<claude::Finished>(outcome).error) << c.what;
        // The lines are joined in call order, so a run that added before removing would fail the
        // comparison.
        std::string expected;
        for (const auto& call : c.calls) expected += fake.line(call);
        EXPECT_EQ(fake.calls(), expected) << c.what;
        // The fake edits nothing, so equal bytes show that `upsert` left the file to the program.
        // It also reports a change on the strength of a successful exit, as the entry is still not
        // in the file.
        if (!c.config.empty()) {
            EXPECT_EQ(slurp(fake.config), c.config) << c.what;
        }
    }
}

TEST(AgentsClaude, FailingProgramDeclinesWithAWarning) {
    CaptureLog capture;
    FakeClaude fake(1, "  boom\\n");
    EXPECT_TRUE(std::holds_alternative<claude::Declined>(claude::upsert(fake.env, fake.config, "/b")));
    // The entry has to be present, since `remove` finishes without running the program when there
    // is nothing to remove.
    write(fake.config, R"({"mcpServers": {"korvane": {}}})");
    EXPECT_TRUE(std::holds_alternative<claude::Declined>(claude::remove(fake.env, fake.config)));
    // One warning for each of the two calls, in order. The program printed two spaces, `boom` and
    // a line end; the warning carries it trimmed to `boom`.
    EXPECT_EQ(warnings, (std::vector<std::string>{"MCP: claude mcp add failed, editing the file: boom",
                                                  "MCP: claude mcp remove failed, editing the file: boom"}));
}

TEST(AgentsClaude, RemoveThroughTheProgram) {
    FakeClaude fake;
    auto outcome = claude::remove(fake.env, fake.config);  // no file
    EXPECT_FALSE(std::get<claude::Finished>(outcome).changed);
    write(fake.config, R"({"mcpServers": {"other": {}}})");
    EXPECT_FALSE(std::get<claude::Finished>(claude::remove(fake.env, fake.config)).changed);
    EXPECT_EQ(fake.calls(), "");
    write(fake.config, R"({"mcpServers": {"korvane": {}}})");
    EXPECT_TRUE(std::get<claude::Finished>(claude::remove(fake.env, fake.config)).changed);
    EXPECT_EQ(fake.calls(), fake.line("mcp remove --scope user korvane"));
    // An unreadable configuration ends it without running anything.
    write(fake.config, "{broken");
    // Comes back as Finished with an error and not as Declined, the outcome whose warning
    // announces that the file will be edited instead.
    auto broken = std::get<claude::Finished>(claude::remove(fake.env, fake.config));
    EXPECT_EQ(broken.error, std::string(mcp::agents::corrupt_text));
}

TEST(AgentsClaude, AsksTheLoginShellWhenNoCandidateExists) {
    if (fs::exists("/usr/local/bin/claude") || fs::exists("/opt/homebrew/bin/claude"))
        GTEST_SKIP() << "a claude program is installed on this machine";
    TempDir dir;
    mcp::Env env{dir.dir / "home", {}};
    write(dir.dir / "bin/claude", "#!/bin/sh\n", executable);
    // Exists but has mode 0600, so it fails the check for an executable.
    write(dir.dir / "plain", "");
    struct Case {
        const char* what;
        std::string shell;
        std::optional<fs::path> found;
    };
    // In the first case the output ends in a blank line, which is passed over, and the spaces
    // around the path are trimmed. In the second the last absolute path decides, with no return to
    // the good one before it. In the third the non-zero exit discards a path that would have been
    // accepted.
    const Case cases[] = {
        {"last absolute line", "echo welcome; echo '  " + (dir.dir / "bin/claude").string() + "  '; echo", dir.dir / "bin/claude"},
        {"last absolute line not executable", "echo " + (dir.dir / "bin/claude").string() + "; echo " + (dir.dir / "plain").string(),
         std::nullopt},
        {"shell fails", "echo " + (dir.dir / "bin/claude").string() + "; exit 1", std::nullopt},
    };
    const char* old_shell = std::getenv("SHELL");
    // Copied because the pointer from `getenv` may stop being valid once `setenv` changes the
    // variable.
    std::string saved = old_shell ? old_shell : "";
    for (const Case& c : cases) {
        // The fake shell ignores "-lc" and its command and prints what a login shell would.
        write(dir.dir / "shell", "#!/bin/sh\n" + c.shell + "\n", executable);
        ::setenv("SHELL", (dir.dir / "shell").c_str(), 1);
        EXPECT_EQ(claude::find(env), c.found) << c.what;
    }
    // SHELL still names the script of the last case, which fails, so this hit can come from the
    // home directory alone.
    write(env.home / ".local/bin/claude", "#!/bin/sh\n", executable);
    EXPECT_EQ(claude::find(env), env.home / ".local/bin/claude");
    if (old_shell) ::setenv("SHELL", saved.c_str(), 1);
}
