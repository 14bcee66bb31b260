// Install and restart: a running program replaces its own install directory with a verified
// archive and starts the new program with the same arguments.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "support/process.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A copy of the helper plays the installed program, and the archive holds a shell script under the
// same name. Only if the script replaced the helper and was then started does the marker file
// appear.
TEST(UpdaterRestart, TheInstalledProgramIsTheOneRestarted) {
    char tmpl[] = "/tmp/korvane-restart-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::path install = dir / "app" / "korvane";
    fs::create_directories(install);
    fs::copy_file(KORVANE_RESTART_HELPER, install / "Korvane");

    fs::path next = dir / "next";
    fs::create_directories(next);
    fs::path marker = dir / "marker";
    // The script records its version and arguments, so the marker shows both which program ran and
    // what it was given.
    std::ofstream(next / "Korvane") << "#!/bin/sh\necho \"0.2.0 $*\" > '" << marker.string() << "'\n";
    fs::permissions(next / "Korvane", fs::perms::owner_all);
    fs::path archive = dir / "update.tar.gz";
    // Packing "." from inside next puts Korvane at the top of the archive, with no directory
    // around it.
    ASSERT_EQ(std::system(("tar -czf '" + archive.string() + "' -C '" + next.string() + "' .").c_str()), 0);

    testing_support::PrivateBus bus;
    testing_support::Child app({(install / "Korvane").string(), "--install", archive.string()},
                               {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}, {"NO_AT_BRIDGE", "1"}, {"GDK_BACKEND", "x11"}});
    EXPECT_EQ(app.wait_for(30s), std::optional<int>(0));
    std::ifstream in(marker);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "0.2.0 --install " + archive.string());
    fs::remove_all(dir);
}

}  // namespace
