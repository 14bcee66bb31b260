#include "pdf/html_to_pdf.hpp"

#include <memory>
#include <optional>

#include "pdf/render.hpp"

namespace pdf {
namespace {

using Outcome = framework::Result<framework::Bytes>;
// The channel wants a default-constructible value, and not a variant: the awaitable operators
// behind OneShot::wait_for flatten a variant payload into their own result and misreport timeouts.
struct Carried {
    framework::Bytes bytes;
    std::optional<std::string> error;
};

// Shared by the main-thread closures of one call; touched only on the main thread.
struct Job {
    std::uint64_t id = 0;
    bool abandoned = false;
};

}  // namespace

framework::Result<void> check_document(const std::string& html) {
    if (html.size() > MAX_HTML_BYTES)
        return framework::fail("the HTML is " + std::to_string(html.size()) + " bytes, more than the " +
                               std::to_string(MAX_HTML_BYTES / (1024 * 1024)) + " MiB a document may have");
    if (html.find('\0') != std::string::npos) return framework::fail("the HTML contains a NUL byte");
    return {};
}

framework::awaitable<Outcome> html_to_pdf(PostToMain post_to_main, std::string html,
                                          std::chrono::steady_clock::duration limit) {
    // Refused here, before the text is copied to the main thread.
    if (auto checked = check_document(html); !checked) co_return framework::fail(checked.error());
    auto [sender, receiver] = framework::OneShot<Carried>::make(co_await framework::asio::this_coro::executor);
    auto job = std::make_shared<Job>();
    // std::function wants copies, so the sender is shared; only the closures hold it, so that it
    // closes (and the wait ends) when they are dropped without an answer.
    auto scheduled = post_to_main([job, shared_sender = std::make_shared<framework::OneShot<Carried>::Sender>(
                                            std::move(sender)),
                                   html = std::move(html)]() mutable {
        if (job->abandoned) return;  // the caller gave up before the main thread got here
        job->id = render(html, [shared_sender](Outcome result) {
            // Dropped when nobody waits any more.
            if (result) shared_sender->send(Carried{std::move(*result), std::nullopt});
            else shared_sender->send(Carried{{}, result.error()});
            shared_sender->close();
        });
    });
    if (!scheduled) co_return framework::fail(scheduled.error());

    bool timed_out = false;
    auto outcome = co_await receiver.wait_for(limit, &timed_out);
    if (timed_out) {
        // A rendering that never ends would keep its web view and web process for the whole run.
        (void)post_to_main([job] {
            job->abandoned = true;
            if (job->id) cancel(job->id);
        });
        co_return framework::fail("PDF rendering timed out");
    }
    if (!outcome) co_return framework::fail("PDF rendering stopped");
    if (outcome->error) co_return framework::fail(*outcome->error);
    co_return std::move(outcome->bytes);
}

}  // namespace pdf
