// A real WebKitGTK page that renders the own invoice PDF with the web UI's code, under the
// application's own context (content security policy, permission table), as the program serves it.
//   pdf_webview_test <output PDF> <QR value> <number of invoice lines>
// The page reports what the policy refused and which hostile portal pages its cleaning left active,
// then the PDF bytes; this host writes the file and exits 0 only when the page rendered a PDF,
// nothing was refused and every portal page came out inert.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "context/context.hpp"
#include "context/embedded_assets.hpp"
#include "framework/app.hpp"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: pdf_webview_test <output PDF> <QR value> <number of invoice lines>" << std::endl;
        return 2;
    }
    const std::string output = argv[1];
    const std::string qr_value = argv[2];
    const int lines = std::atoi(argv[3]);

    auto context = korvane_context::build(korvane_context::embedded_assets());
    // An identity of its own, so that it never meets a running Korvane as its single instance.
    context.identity = {"KorvanePdfTest", "0.1.0", "com.melvot.korvane.pdftest", ""};
    for (auto& window : context.windows) window.visible = false;
    context.permissions.operations.insert({"config", "problems", "report"});

    framework::Builder builder;
    auto problems = std::make_shared<framework::Json>(framework::Json::object());
    builder.invoke_handler([=](const framework::AppHandle&, framework::Invocation inv) {
        if (inv.command() == "config") {
            inv.resolve(framework::Json{{"qrValue", qr_value}, {"lines", lines}});
            return true;
        }
        if (inv.command() == "problems") {
            *problems = inv.json();
            inv.resolve(nullptr);
            return true;
        }
        if (inv.command() == "report") {
            const auto& pdf = inv.body();
            inv.resolve(nullptr);
            std::ofstream(output, std::ios::binary).write(reinterpret_cast<const char*>(pdf.data()),
                                                          static_cast<std::streamsize>(pdf.size()));
            bool ok = !pdf.empty();
            if (problems->contains("error")) {
                std::cerr << "FAILED: the page: " << problems->value("error", "") << std::endl;
                ok = false;
            }
            for (const auto& violation : problems->value("violations", framework::Json::array())) {
                std::cerr << "FAILED: the policy refused " << violation.get<std::string>() << std::endl;
                ok = false;
            }
            for (const auto& page : problems->value("unsafe", framework::Json::array())) {
                std::cerr << "FAILED: the prepared portal page stays active: " << page.get<std::string>() << std::endl;
                ok = false;
            }
            std::fflush(nullptr);
            std::_Exit(ok ? 0 : 1);
        }
        return false;
    });
    auto app = builder.build(std::move(context), argc, argv);
    if (!app) {
        std::cerr << app.error() << std::endl;
        return 2;
    }
    app->run([](const framework::AppHandle&, framework::RunEvent&) {});
}
