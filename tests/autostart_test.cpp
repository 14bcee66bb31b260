// Launch at login as an XDG autostart entry, in a temporary configuration directory.
#include <gio/gdesktopappinfo.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "framework/autostart.hpp"

namespace {

namespace fs = std::filesystem;

// Every test works in its own temporary configuration directory, which make() hands to the code
// under test and entry() looks into. The file name in entry() has to match the id passed in
// make(), or the existence checks would look at a path nobody writes.
class AutostartEntry : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/korvane-autostart-XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::unique_ptr<framework::Autostart> make(const fs::path& exe = "/opt/korvane/Korvane") {
        return framework::make_xdg_autostart("com.melvot.korvane", "Korvane", exe, dir_);
    }
    fs::path entry() const { return dir_ / "autostart" / "com.melvot.korvane.desktop"; }

    // The arguments a desktop launching the entry would run.
    std::vector<std::string> launched() const {
        // Undoes the layers of Exec quoting in the order a launcher does: the key file's own
        // escapes are resolved by g_key_file_get_string, then doubled percent signs, then
        // shell-style quotes.
        GKeyFile* file = g_key_file_new();
        EXPECT_TRUE(g_key_file_load_from_file(file, entry().c_str(), G_KEY_FILE_NONE, nullptr));
        char* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
        g_key_file_free(file);
        std::string line = exec ? exec : "";
        g_free(exec);
        // One sign of each pair is erased and the search resumes behind the survivor, so that it
        // cannot form a new pair: "%%%%" becomes "%%%", then "%%", and the loop ends.
        for (auto pos = line.find("%%"); pos != std::string::npos; pos = line.find("%%", pos + 1)) line.erase(pos, 1);
        int argc = 0;
        char** argv = nullptr;
        // When parsing fails, argc stays 0 and argv null, so the result is an empty vector and the
        // caller's comparison fails as well.
        EXPECT_TRUE(g_shell_parse_argv(line.c_str(), &argc, &argv, nullptr)) << line;
        std::vector<std::string> out(argv, argv + argc);
        g_strfreev(argv);
        return out;
    }

    fs::path dir_;
};

TEST_F(AutostartEntry, EnabledWhilePresentAndNotHidden) {
    auto autostart = make();
    // The dereferenced value is the on/off answer; the result object itself tells whether the
    // entry could be read at all.
    EXPECT_FALSE(*autostart->is_enabled());
    ASSERT_TRUE(autostart->enable());
    EXPECT_TRUE(*autostart->is_enabled());
    ASSERT_TRUE(autostart->enable());  // renewing keeps it on
    EXPECT_TRUE(*autostart->is_enabled());
    EXPECT_EQ(std::distance(fs::directory_iterator(entry().parent_path()), fs::directory_iterator()), 1)
        << "no temporary file is left behind";

    // An appended key belongs to the last group of the file, so this hides the entry as long as
    // "Desktop Entry" is that group.
    std::ofstream(entry(), std::ios::app) << "Hidden=true\n";
    EXPECT_FALSE(*autostart->is_enabled());

    ASSERT_TRUE(autostart->disable());
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_FALSE(*autostart->is_enabled());
    EXPECT_TRUE(autostart->disable()) << "disabling twice is not an error";
}

TEST_F(AutostartEntry, ExecHoldsTheQuotedPathAndOneArgument) {
    const char* paths[] = {
        "/opt/korvane/Korvane",
        "/home/a b/Uygulamalar/Korvane",
        R"(/tmp/we"ird/$HOME/`x`/back\slash/Korvane)",
    };
    for (const char* path : paths) {
        ASSERT_TRUE(make(path)->enable());
        // Comparing the decoded arguments leaves the escaping style open; the check after the loop
        // pins the exact text for a plain path.
        EXPECT_EQ(launched(), (std::vector<std::string>{path, "--background"})) << path;
    }
    EXPECT_EQ(framework::autostart_exec("/opt/k/Korvane"), "\"/opt/k/Korvane\" --background");
}

// What a desktop does at login: the entry handed to GIO and launched. The program at the awkward
// path writes down how it was started.
TEST_F(AutostartEntry, GioLaunchesTheProgramAtAwkwardPaths) {
    const char* folders[] = {
        "a b",
        "100%",
        "%f %u %%",
        R"(back\slash)",
        R"(we"ird)",
        "$HOME `x`",
        "Uygulamalar — şğü",
    };
    const fs::path record = dir_ / "launched.txt";
    for (const char* folder : folders) {
        fs::path program = dir_ / "apps" / folder / "Korvane";
        fs::create_directories(program.parent_path());
        // The script writes its own path and then its arguments, one per line. The temporary
        // stream is closed at the end of this statement, so the file is complete before it is
        // launched.
        std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << record.string() << "'\n";
        fs::permissions(program, fs::perms::owner_all);
        // Without this, the previous folder's record would still be there while the new program
        // starts.
        fs::remove(record);
        ASSERT_TRUE(make(program)->enable()) << folder;

        GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry().c_str());
        ASSERT_NE(info, nullptr) << folder << ": GIO refuses the entry";
        GError* error = nullptr;
        bool launched = g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error);
        g_object_unref(info);
        ASSERT_TRUE(launched) << folder << ": " << (error ? error->message : "");
        auto recorded = [&] {
            std::ifstream in(record);
            std::stringstream got;
            got << in.rdbuf();
            return got.str();
        };
        const std::string expected = program.string() + "\n--background\n";
        // The launch returns without waiting for the program, so the record is polled for up to
        // 100 × 50 ms = 5 s. The whole text is compared because the shell creates the file before
        // printf fills it.
        for (int i = 0; i < 100 && recorded() != expected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(recorded(), expected) << folder;
    }
}

TEST_F(AutostartEntry, APathThatIsNotUtf8IsRefusedAndNothingIsWritten) {
    // The byte 0xFF cannot occur anywhere in valid UTF-8.
    auto autostart = make(fs::path("/opt/kor\xffvane/Korvane"));
    auto enabled = autostart->enable();
    ASSERT_FALSE(enabled);
    EXPECT_NE(enabled.error().find("not UTF-8"), std::string::npos) << enabled.error();
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_FALSE(*autostart->is_enabled());
}

TEST_F(AutostartEntry, UnreadableEntryIsAnErrorAndRelativePathRefused) {
    fs::create_directories(entry().parent_path());
    std::ofstream(entry()) << "not a key file\n[[[";
    // Tests the result itself, not the value in it: a file that cannot be parsed has to be an
    // error and not count as "off".
    EXPECT_FALSE(make()->is_enabled());
    EXPECT_FALSE(make("Korvane")->enable());
}

}  // namespace
