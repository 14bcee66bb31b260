// Launch at login as an XDG autostart entry, in a temporary configuration directory.
#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "framework/autostart.hpp"

namespace {

namespace fs = std::filesystem;

class AutostartEntry : public ::testing::Test {
protected:
    void SetUp() override {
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
        GKeyFile* file = g_key_file_new();
        EXPECT_TRUE(g_key_file_load_from_file(file, entry().c_str(), G_KEY_FILE_NONE, nullptr));
        char* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
        g_key_file_free(file);
        std::string line = exec ? exec : "";
        g_free(exec);
        for (auto pos = line.find("%%"); pos != std::string::npos; pos = line.find("%%", pos + 1)) line.erase(pos, 1);
        int argc = 0;
        char** argv = nullptr;
        EXPECT_TRUE(g_shell_parse_argv(line.c_str(), &argc, &argv, nullptr)) << line;
        std::vector<std::string> out(argv, argv + argc);
        g_strfreev(argv);
        return out;
    }

    fs::path dir_;
};

TEST_F(AutostartEntry, EnabledWhilePresentAndNotHidden) {
    auto autostart = make();
    EXPECT_FALSE(*autostart->is_enabled());
    ASSERT_TRUE(autostart->enable());
    EXPECT_TRUE(*autostart->is_enabled());
    ASSERT_TRUE(autostart->enable());  // renewing keeps it on
    EXPECT_TRUE(*autostart->is_enabled());
    EXPECT_EQ(std::distance(fs::directory_iterator(entry().parent_path()), fs::directory_iterator()), 1)
        << "no temporary file is left behind";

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
        "/tmp/100%/%f/Korvane",
    };
    for (const char* path : paths) {
        ASSERT_TRUE(make(path)->enable());
        EXPECT_EQ(launched(), (std::vector<std::string>{path, "--background"})) << path;
    }
    EXPECT_EQ(framework::autostart_exec("/opt/k/Korvane"), "\"/opt/k/Korvane\" --background");
}

TEST_F(AutostartEntry, UnreadableEntryIsAnErrorAndRelativePathRefused) {
    fs::create_directories(entry().parent_path());
    std::ofstream(entry()) << "not a key file\n[[[";
    EXPECT_FALSE(make()->is_enabled());
    EXPECT_FALSE(make("Korvane")->enable());
}

}  // namespace
