// A minimal program on the framework that installs an update archive over its own install
// directory and restarts, as the web UI does after "Yükle".
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "framework/app.hpp"
#include "framework/updater.hpp"

namespace {
// The exit code handed to request_exit once the archive is installed, so that the program
// restarts.
constexpr int kRestartCode = 2147483647;
}

int main(int argc, char** argv) {
    if (argc < 3 || std::string(argv[1]) != "--install") {
        std::cerr << "usage: Korvane --install ARCHIVE" << std::endl;
        return 2;
    }
    std::string archive_path = argv[2];
    framework::Builder builder;
    // Installation runs inside setup because settings_for needs the app handle. An install error
    // is returned from setup, so the restart is not requested after a failed install.
    builder.facility(framework::Facility::Process).setup([archive_path](const framework::AppHandle& app) {
        std::ifstream in(archive_path, std::ios::binary);
        framework::Bytes archive((std::istreambuf_iterator<char>(in)), {});
        auto settings = framework::updater::settings_for(app);
        framework::updater::Update update;
        // Must be newer than the 0.1.0 in the identity below, since install refuses a downgrade.
        update.version = "0.2.0";
        if (auto done = framework::updater::install(settings, update, archive); !done) return done;
        app.request_exit(kRestartCode);
        return framework::Result<void>();
    });
    framework::Context context;
    context.identity = {"KorvaneRestartTest", "0.1.0", "com.melvot.korvane.restarttest", ""};
    auto app = builder.build(std::move(context), argc, argv);
    if (!app) {
        std::cerr << app.error() << std::endl;
        return 2;
    }
    // The handler is empty because the whole job is done in setup; run() just carries the exit
    // request through.
    app->run([](const framework::AppHandle&, framework::RunEvent&) {});
}
