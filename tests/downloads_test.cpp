// Saving into a real temporary folder.
#include <gtest/gtest.h>
#include <glib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "downloads/downloads.hpp"

namespace fs = std::filesystem;

namespace {

// A folder of its own for each test, removed with its contents when the object goes out of scope,
// also when a fatal assertion returns early.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp() replaces the X characters in place, so the pattern has to be a writable
        // string.
        std::string pattern = (fs::temp_directory_path() / "korvane-downloads-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

framework::Bytes bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Binary mode and a copy of the whole buffer keep the bytes exactly as they were saved.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory iteration has no defined order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string base64(std::string_view raw) {
    // GLib allocates the encoded text, so it is copied into the string before g_free() releases
    // it.
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(raw.data()), raw.size());
    std::string out(encoded);
    g_free(encoded);
    return out;
}

}  // namespace

TEST(SaveNew, TakenNamesGetTheNextNumberBeforeTheLastExtension) {
    struct Case {
        std::vector<std::string> present;
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {{}, "Fatura.pdf", "Fatura.pdf"},
        {{"Fatura.pdf", "Fatura (2).pdf"}, "Fatura.pdf", "Fatura (3).pdf"},
        {{"fatura.tar.gz"}, "fatura.tar.gz", "fatura.tar (2).gz"},
        {{"fatura"}, "fatura", "fatura (2)"},
        {{"Fatura-Şubat.pdf"}, "Fatura-Şubat.pdf", "Fatura-Şubat (2).pdf"},
    };
    // Each case starts with an empty folder, so only its own present files can force a number.
    // With "Fatura.pdf" and "Fatura (2).pdf" there, the first free name is "Fatura (3).pdf".
    for (const auto& c : cases) {
        TempDir dir;
        // The temporary stream closes at the end of the statement, so "old" is on disk before
        // save_new() runs.
        for (const auto& p : c.present) std::ofstream(dir.path / p) << "old";
        auto saved = downloads::save_new(dir.path, c.name, bytes_of("new bytes"));
        ASSERT_TRUE(std::holds_alternative<fs::path>(saved)) << c.name;
        EXPECT_EQ(std::get<fs::path>(saved), dir.path / c.expected);
        EXPECT_EQ(read(dir.path / c.expected), "new bytes");
        for (const auto& p : c.present) EXPECT_EQ(read(dir.path / p), "old") << "never overwritten: " << p;
    }
}

TEST(SaveNew, LongNamesAreShortenedAtACharacterToFitTheFileSystem) {
    auto repeat = [](std::string_view piece, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i) out += piece;
        return out;
    };
    struct Case {
        const char* what;
        std::string name;
        std::string ending;  // what every saved name ends with
    };
    // Sizes are in bytes, not letters: the names take 252, 304, 284 and 402 bytes. In the last one
    // the part after the dot alone is 400 bytes, so no extension is expected to survive.
    const Case cases[] = {
        {"252 bytes, saved whole the first time", repeat("a", 248) + ".pdf", ".pdf"},
        {"two-byte letters past the limit", repeat("ş", 150) + ".pdf", ".pdf"},
        {"four-byte characters past the limit", repeat("📄", 70) + ".zip", ".zip"},
        {"an extension that leaves no room", "a." + repeat("ğ", 200), ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::set<fs::path> saved_paths;
        // The first name fits as it is, but its second copy needs " (2)" as well: 252 + 4 = 256
        // bytes, one over the limit. Repeated saves therefore test shortening and numbering
        // together.
        for (int copy = 1; copy <= 3; ++copy) {
            auto saved = downloads::save_new(dir.path, c.name, bytes_of("copy " + std::to_string(copy)));
            ASSERT_TRUE(std::holds_alternative<fs::path>(saved))
                << c.what << ", save " << copy << ": " << std::get<downloads::IoError>(saved).message;
            const auto& path = std::get<fs::path>(saved);
            auto name = path.filename().string();
            EXPECT_LE(name.size(), 255u) << c.what;
            // A cut at a fixed byte count could split a letter. Before ".pdf" there is room for
            // 251 bytes, which is 125 two-byte letters and half of another.
            EXPECT_TRUE(g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr))
                << c.what << ": " << name;
            // The number must survive the shortening and stand right before the extension, or at
            // the very end where no extension is kept.
            auto number = copy == 1 ? std::string() : " (" + std::to_string(copy) + ")";
            EXPECT_TRUE(name.ends_with(number + c.ending)) << c.what << ": " << name;
            // Only the 252-byte name meets this condition; the other three cannot be saved
            // unchanged.
            if (copy == 1 && c.name.size() <= 255) {
                EXPECT_EQ(name, c.name) << c.what;
            }
            EXPECT_EQ(read(path), "copy " + std::to_string(copy)) << c.what;
            saved_paths.insert(path);
        }
        // Three different paths show that shortened names do not fall together and replace one
        // another.
        EXPECT_EQ(saved_paths.size(), 3u) << c.what;
    }
}

TEST(SaveNew, RefusesNamesThatAreNotPlainWithoutTouchingTheFolder) {
    struct Case {
        std::string name;
        std::string message;
    };
    const Case cases[] = {
        {"", R"(not a plain file name: "")"},
        {".x", R"(not a plain file name: ".x")"},
        {".gizli.pdf", R"(not a plain file name: ".gizli.pdf")"},
        {"a/b.pdf", R"(not a plain file name: "a/b.pdf")"},
        {"a\\b", R"(not a plain file name: "a\\b")"},
        {std::string("a\0b", 3), R"(not a plain file name: "a\0b")"},
        {"../x\"\x1b", R"(not a plain file name: "../x\"\u{1b}")"},
    };
    // One folder serves all cases, so the single emptiness check at the end covers every refusal.
    TempDir dir;
    for (const auto& c : cases) {
        auto saved = downloads::save_new(dir.path, c.name, bytes_of("x"));
        ASSERT_TRUE(std::holds_alternative<downloads::IoError>(saved)) << c.name;
        const auto& error = std::get<downloads::IoError>(saved);
        EXPECT_EQ(error.kind, downloads::IoKind::InvalidInput);
        EXPECT_EQ(error.message, c.message);
    }
    EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(SaveNew, FailsWhenTheNameAndAllItsCopiesExist) {
    TempDir dir;
    std::ofstream(dir.path / "x.pdf");
    // The plain name and the copies 2 to 999 make 999 files, which uses up every name save_new()
    // may try.
    for (int n = 2; n <= 999; ++n) std::ofstream(dir.path / ("x (" + std::to_string(n) + ").pdf"));
    auto saved = downloads::save_new(dir.path, "x.pdf", bytes_of("x"));
    ASSERT_TRUE(std::holds_alternative<downloads::IoError>(saved));
    EXPECT_EQ(std::get<downloads::IoError>(saved).kind, downloads::IoKind::AlreadyExists);
    EXPECT_EQ(std::get<downloads::IoError>(saved).message, "x.pdf and its numbered copies up to 999 exist");
    // Still 999 files, so the failed save added nothing.
    EXPECT_EQ(names_in(dir.path).size(), 999u);
}

TEST(SaveNew, SavesOfOneNameAtTheSameMomentGetFilesOfTheirOwn) {
    TempDir dir;
    constexpr int savers = 8;
    // The barrier holds every thread until all eight have arrived, so the saves compete for the
    // same name rather than run one after another.
    std::barrier start(savers);
    // Each thread writes only its own slot and the vector is never resized, so no lock is needed;
    // the results are read after the joins.
    std::vector<downloads::Saved> results(savers);
    std::vector<std::thread> threads;
    for (int i = 0; i < savers; ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            results[i] = downloads::save_new(dir.path, "Fatura.pdf", bytes_of("saver " + std::to_string(i)));
        });
    }
    for (auto& t : threads) t.join();
    std::set<fs::path> paths;
    for (int i = 0; i < savers; ++i) {
        ASSERT_TRUE(std::holds_alternative<fs::path>(results[i]));
        const auto& path = std::get<fs::path>(results[i]);
        paths.insert(path);
        EXPECT_EQ(read(path), "saver " + std::to_string(i));
    }
    EXPECT_EQ(paths.size(), static_cast<std::size_t>(savers));
}

// A file-size limit stands in for a full disk: the write stops part-way and must leave nothing.
TEST(SaveNew, FailedWriteRemovesThePartialFile) {
    TempDir dir;
    // The size limit applies to a whole process, so the save runs in a child and the test process
    // keeps its own limits.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // 1024 bytes fit and the data is 65536, so writing fails after a part has been stored.
        // Going over the limit also raises SIGXFSZ, which would end the child if it were not
        // ignored; ignored, the write returns an error instead.
        rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto saved = downloads::save_new(dir.path, "big.zip", framework::Bytes(64 * 1024, 'z'));
        auto* error = std::get_if<downloads::IoError>(&saved);
        // 27 is EFBIG on Linux, so a failure for some other reason does not count.
        bool expected = error && error->message.find("(os error 27)") != std::string::npos;
        // Leaving this way runs no destructors. The child's TempDir must not delete the folder,
        // because the parent still has to look at what save_new() left there.
        std::_Exit(expected ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit code has meaning only if the child ended by itself and not through a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write error reaches the caller";
    EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(SaveDownload, DecodesTheFileNameHeaderAndReturnsThePath) {
    TempDir dir;
    auto saved = downloads::save_download(bytes_of("%PDF"), false, base64("Fatura-Şubat 2026.pdf"), dir.path);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, (dir.path / "Fatura-Şubat 2026.pdf").string());
    EXPECT_EQ(read(*saved), "%PDF");
}

TEST(SaveDownload, RefusesBadRequests) {
    struct Case {
        const char* what;
        bool body_is_json;
        std::optional<std::string> header;
        std::string error;
    };
    // The first case has a valid header, so its error can come only from the kind of body. In
    // "YS5wZGZ=" the last letter sets bits that belong to no byte, and "-" belongs to the URL
    // alphabet, not the standard one. The last case decodes properly and fails later, at the file
    // name rule.
    const Case cases[] = {
        {"a JSON payload", true, base64("a.pdf"), "expected the file's bytes"},
        {"no header", false, std::nullopt, "missing file name"},
        {"a missing \"=\" at the end", false, "YS5wZGY", "missing file name"},  // "a.pdf" is YS5wZGY=
        {"characters outside the alphabet", false, "YS5w-GY=", "missing file name"},
        {"unused bits set", false, "YS5wZGZ=", "missing file name"},
        {"padding in the middle", false, "YQ==YQ==", "missing file name"},
        {"a space inside", false, "YS5w ZGY=", "missing file name"},
        {"a header that is not visible ASCII", false, "YS5wZGY=\x7f", "missing file name"},
        {"a name that is not UTF-8", false, base64("\xff\xfe.pdf"), "missing file name"},
        {"a name with a slash", false, base64("../x.pdf"), R"(not a plain file name: "../x.pdf")"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        auto saved = downloads::save_download(bytes_of("x"), c.body_is_json, c.header, dir.path);
        ASSERT_FALSE(saved) << c.what;
        EXPECT_EQ(saved.error(), c.error) << c.what;
    }
    EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(DownloadsDir, FollowsTheXdgUserDirectoryAndCreatesIt) {
    TempDir home;
    ::setenv("HOME", home.path.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path / ".config").c_str(), 1);
    fs::create_directories(home.path / ".config");

    // GLib keeps the user directories in a cache, so each change of the environment or of
    // user-dirs.dirs needs a reload to be seen. No such file exists yet, which leads to Downloads
    // under HOME.
    g_reload_user_special_dirs_cache();
    auto fallback = downloads::downloads_dir();
    ASSERT_TRUE(fallback) << fallback.error();
    EXPECT_EQ(*fallback, home.path / "Downloads");
    EXPECT_TRUE(fs::is_directory(home.path / "Downloads"));

    // The stream is closed before the reload below, so GLib reads a complete file. The folder it
    // names does not exist, so downloads_dir() has to create it.
    std::ofstream(home.path / ".config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/İndirilenler\"\n";
    g_reload_user_special_dirs_cache();
    auto configured = downloads::downloads_dir();
    ASSERT_TRUE(configured) << configured.error();
    EXPECT_EQ(*configured, home.path / "İndirilenler");
    EXPECT_TRUE(fs::is_directory(home.path / "İndirilenler"));
}
