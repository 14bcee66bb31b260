// Saving into Downloads and rendering HTML to PDF. Callables are named before co_await: g++ 12
// destroys a capturing lambda temporary of a co_await expression twice.
#include "downloads/downloads.hpp"
#include "lib/args.hpp"
#include "lib/commands.hpp"
#include "pdf/html_to_pdf.hpp"

namespace korvane_lib::commands {

awaitable<void> save_download(AppHandle app, Invocation inv) {
    auto work = [inv]() -> framework::Result<std::string> {
        auto folder = downloads::downloads_dir();
        if (!folder) return framework::fail(folder.error());
        return downloads::save_download(inv.body(), inv.is_json(), inv.headers().get("x-file-name"), *folder);
    };
    auto saved = co_await app.runtime().blocking(std::move(work));
    if (!saved) co_return inv.reject(saved.error());
    inv.resolve(*saved);
}

awaitable<void> html_to_pdf(AppHandle app, Invocation inv) {
    auto html = args::string(inv, "html");
    if (!html) co_return inv.reject(html.error());
    pdf::PostToMain post = [app](std::function<void()> fn) { return app.run_on_main(std::move(fn)); };
    auto pdf = co_await pdf::html_to_pdf(std::move(post), *html);
    if (!pdf) co_return inv.reject(pdf.error());
    inv.resolve_bytes(std::move(*pdf), "application/pdf");
}

}  // namespace korvane_lib::commands
