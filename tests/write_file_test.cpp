// The atomic writer on real files in a temporary directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "secrets/write_file.hpp"

namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "korvane-write-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
};

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const fs::path& p, const std::string& bytes, mode_t mode) {
    std::ofstream(p, std::ios::binary) << bytes;
    ::chmod(p.c_str(), mode);
}

// The temporaries a write left in dir (none, once it returned).
std::vector<fs::path> temporaries(const fs::path& dir) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().filename().string().rfind("mcp.json.tmp.", 0) == 0) found.push_back(entry.path());
    return found;
}

mode_t mode_of(const fs::path& p) {
    struct stat st{};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

}  // namespace

TEST(WriteFile, CreatesTheDirectoryChainAndTheFile) {
    TempDir dir;
    auto target = dir.path / "a" / "b" / "mcp.json";
    ASSERT_TRUE(secrets::write_file(target, "{\"token\":\"x\"}"));
    EXPECT_EQ(read(target), "{\"token\":\"x\"}");
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_TRUE(temporaries(dir.path / "a" / "b").empty());
}

// A file found where an older writer put its temporary, world-readable, is never reused: its mode
// cannot leak into the target and its bytes stay as they are.
TEST(WriteFile, TargetIsPrivateEvenWhenAnOldTemporaryLiesBesideIt) {
    TempDir dir;
    auto target = dir.path / "mcp.json";
    put(target, "old", 0644);
    put(dir.path / "mcp.json.tmp", "a much longer leftover from an earlier run", 0666);
    ASSERT_TRUE(secrets::write_file(target, "new"));
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_EQ(read(dir.path / "mcp.json.tmp"), "a much longer leftover from an earlier run");
}

TEST(WriteFile, FailureLeavesTheOldTargetIntact) {
    struct Case {
        const char* name;
        void (*arrange)(const fs::path& dir);
        bool needs_permission_checks;
    };
    const Case cases[] = {
        {"an unwritable directory", [](const fs::path& d) { ::chmod(d.c_str(), 0500); }, true},
    };
    for (const auto& c : cases) {
        if (c.needs_permission_checks && ::geteuid() == 0) continue;  // root writes anywhere
        TempDir dir;
        auto target = dir.path / "mcp.json";
        put(target, "old content", 0600);
        c.arrange(dir.path);
        auto written = secrets::write_file(target, "new content");
        ASSERT_FALSE(written) << c.name;
        EXPECT_EQ(written.error().rfind("FileStore: ", 0), 0u) << c.name << ": " << written.error();
        EXPECT_EQ(read(target), "old content") << c.name;
        EXPECT_TRUE(temporaries(dir.path).empty()) << c.name;
    }
    // The temporary is written but cannot take the target's place: it is removed again.
    TempDir dir;
    fs::create_directories(dir.path / "mcp.json" / "inside");
    auto written = secrets::write_file(dir.path / "mcp.json", "new content");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().rfind("FileStore: ", 0), 0u) << written.error();
    EXPECT_TRUE(fs::exists(dir.path / "mcp.json" / "inside"));
    EXPECT_TRUE(temporaries(dir.path).empty());
}

TEST(WriteFile, ParentThatIsAFileIsAFileStoreError) {
    TempDir dir;
    put(dir.path / "plain", "", 0600);
    auto written = secrets::write_file(dir.path / "plain" / "mcp.json", "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().rfind("FileStore: ", 0), 0u) << written.error();
}

// A writer killed at any moment leaves either the old bytes or the complete new ones.
TEST(WriteFile, KilledWriterNeverLeavesAHalfWrittenTarget) {
    TempDir dir;
    auto target = dir.path / "mcp.json";
    const std::string old_content = "old content";
    const std::string new_content(32 << 20, 'n');
    put(target, old_content, 0600);

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (;;) (void)secrets::write_file(target, new_content);
    }
    // Kill it once the temporary is partly written, the moment a torn target would show.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::error_code ec;
    bool partial = false;
    while (!partial && std::chrono::steady_clock::now() < deadline) {
        for (const auto& temporary : temporaries(dir.path)) {
            auto size = fs::file_size(temporary, ec);
            if (!ec && size > 0 && size < new_content.size()) partial = true;
        }
        std::this_thread::yield();
    }
    EXPECT_TRUE(partial) << "the writer was never caught half-way";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    auto now = read(target);
    EXPECT_TRUE(now == old_content || now == new_content) << "target holds " << now.size() << " bytes";
    EXPECT_EQ(mode_of(target), 0600u);
}
