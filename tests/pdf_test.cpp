// The renderer against real WebKitGTK; every case runs the GTK main loop on the test's main thread.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "loopback_listener.hpp"
#include "pdf/html_to_pdf.hpp"
#include "pdf/render.hpp"

namespace fs = std::filesystem;
using framework::Bytes;
using framework::Result;

namespace {

// The static initialiser runs gtk_init once per process, however many tests call this. The first
// call has to come from the main thread.
void ensure_gtk() {
    static bool ready = [] {
        gtk_init(nullptr, nullptr);
        return true;
    }();
    (void)ready;
}

// Removing the source makes each timer fire once, so a stale one cannot quit a later loop.
gboolean quit_loop(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

// Runs the main loop until quit() or the safety limit.
struct Loop {
    // A null context means the default main context, the one that g_timeout_add and
    // g_idle_add_full attach their sources to.
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    ~Loop() { g_main_loop_unref(loop); }
    void run(int seconds = 20) {
        // Ends a loop that nobody quits. run() does not say which of the two happened, so callers
        // check whether their own result was filled in.
        guint guard = g_timeout_add_seconds(seconds, quit_loop, loop);
        g_main_loop_run(loop);
        g_source_remove(guard);
    }
    void quit() { g_main_loop_quit(loop); }
};

Result<Bytes> render_now(const std::string& html) {
    ensure_gtk();
    Loop loop;
    std::optional<Result<Bytes>> out;
    pdf::render(html, [&](Result<Bytes> r) {
        out = std::move(r);
        loop.quit();
    });
    // A refused document is answered inside render() itself. The quit() from that callback comes
    // before the loop runs and has no lasting effect, so running it now would wait for the guard.
    if (!out) loop.run();
    if (!out) return framework::fail("test: no result in time");
    return std::move(*out);
}

// Returns the standard output of a shell command, or an empty string when it cannot be started, so
// the search for expected text then fails in the test.
std::string output_of(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    ::pclose(pipe);
    return out;
}

// Sizes are in PDF points. Fields stay at zero or empty when the tools print no matching line,
// which no expected page satisfies.
struct PdfFacts {
    int pages = 0;
    double width = 0, height = 0;
    std::string text;
};

PdfFacts inspect(const Bytes& bytes) {
    // The process id keeps test programs that run side by side apart. Within one process the name
    // is reused, so inspections must not overlap.
    auto file = fs::temp_directory_path() / ("korvane-pdf-test-" + std::to_string(::getpid()) + ".pdf");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // pdfinfo opens the file.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    PdfFacts facts;
    auto info = output_of("pdfinfo " + file.string());
    auto pages = info.find("Pages:");
    // Six is the length of "Pages:", and stoi skips the blanks that follow.
    if (pages != std::string::npos) facts.pages = std::stoi(info.substr(pages + 6));
    auto size = info.find("Page size:");
    if (size != std::string::npos)
        std::sscanf(info.c_str() + size, "Page size: %lf x %lf", &facts.width, &facts.height);
    facts.text = output_of("pdftotext " + file.string() + " -");
    fs::remove(file);
    return facts;
}

// A block of exactly that height with a word at its foot, which must still be on the page.
std::string block_of(int css_height) {
    return "<html><body style=\"margin:0\"><div style=\"height:" + std::to_string(css_height) +
           "px;display:flex;align-items:flex-end;background:#eee\">foot</div></body></html>";
}

}  // namespace

TEST(PdfGeometry, PageHeightFollowsTheDocument) {
    struct Case {
        double css;
        double points;
    };
    // The 840 px layout width maps to 595 points, so heights scale by 595/840 and round up: 1188
    // px gives 841.5 and so 842, while 1189 px gives 842.2 and so 843. Nothing goes below 842, the
    // height of A4, and that also covers zero, negative and NaN heights.
    const Case cases[] = {{0, 842}, {1188, 842}, {1189, 843}, {1680, 1190}, {2000, 1417}, {-5, 842}, {NAN, 842}};
    for (const auto& c : cases) EXPECT_EQ(pdf::page_height(c.css), c.points) << c.css;
}

TEST(PdfRender, OneTallPageOfTheDocumentsHeight) {
    std::string boxes = "<html><body style=\"margin:0\">";
    // 160 boxes of 105 px wrap to 20 rows only at the 840 px layout width; a narrower print
    // layout would wrap to more rows and spill onto a second page.
    for (int i = 0; i < 160; ++i) {
        // Eight boxes fill the 840 px exactly, and 20 rows of 100 px make 2000 px, hence the same
        // 1417 points as the plain block. The divs must follow each other without white space,
        // which would take up width between them and push the eighth box to the next row.
        boxes += R"(<div style="display:inline-block;width:105px;height:100px;vertical-align:top">)";
        // Only the last box says "foot", so finding that word shows the last row was printed.
        boxes += i == 159 ? "foot" : "b";
        boxes += "</div>";
    }
    boxes += "</body></html>";
    struct Case {
        const char* what;
        std::string html;
        double height;
    };
    const Case cases[] = {
        {"an empty document", "", 842},
        {"1188 px", block_of(1188), 842},
        {"1189 px", block_of(1189), 843},
        {"2000 px", block_of(2000), 1417},
        {"2000 px of wrapped boxes", boxes, 1417},
    };
    for (const auto& c : cases) {
        auto pdf = render_now(c.html);
        ASSERT_TRUE(pdf) << c.what << ": " << pdf.error();
        // Guarantees the five bytes that the next line reads.
        ASSERT_GT(pdf->size(), 4u);
        EXPECT_EQ(std::string(pdf->begin(), pdf->begin() + 5), "%PDF-") << c.what;
        auto facts = inspect(*pdf);
        EXPECT_EQ(facts.pages, 1) << c.what;
        EXPECT_NEAR(facts.width, 595, 0.01) << c.what;
        EXPECT_NEAR(facts.height, c.height, 0.01) << c.what;
        if (!c.html.empty()) {
            EXPECT_NE(facts.text.find("foot"), std::string::npos) << c.what << ": cut off";
        }
    }
    // Each rendering must have released its state once it has answered, or the count would stay
    // above zero.
    EXPECT_EQ(pdf::renderings_in_flight(), 0u);
}

TEST(PdfRender, DrawsEachCssPixelAsAFractionOfAPoint) {
    // Absolute positioning puts the word at a known place: half the layout width across and 840 px
    // down, which is 595 points.
    auto pdf = render_now(R"(<html><body style="margin:0">
<div style="position:absolute;left:420px;top:840px;font-size:20px">mark</div></body></html>)");
    ASSERT_TRUE(pdf) << pdf.error();
    auto file = fs::temp_directory_path() / ("korvane-pdf-bbox-" + std::to_string(::getpid()) + ".pdf");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(pdf->data()), pdf->size());
    // With -bbox, pdftotext prints each word with its box in points, measured from the top left of
    // the page.
    auto words = output_of("pdftotext -bbox " + file.string() + " -");
    fs::remove(file);
    double x = -1, y = -1;
    auto at = words.find("<word ");
    // Must stop the test here, because the offset is added to a pointer below.
    ASSERT_NE(at, std::string::npos) << words;
    std::sscanf(words.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\"", &x, &y);
    EXPECT_NEAR(x, 420 * 595.0 / 840, 0.5);  // 297.5 pt
    EXPECT_NEAR(y, 840 * 595.0 / 840, 2.0);  // the glyph box starts a little off the line box
}

TEST(PdfRender, DocumentScriptsNeverRun) {
    // Covers two ways for a script to start, the onload attribute and an inline element. Either
    // one would replace the paragraph with text containing "ran", which the original wording does
    // not contain.
    auto pdf = render_now(R"(<html><body onload="document.body.textContent='onload ran'">
<p id="t">Fatura metni</p>
<script>document.getElementById('t').textContent = 'script ran';</script>
</body></html>)");
    ASSERT_TRUE(pdf) << pdf.error();
    auto facts = inspect(*pdf);
    EXPECT_NE(facts.text.find("Fatura metni"), std::string::npos) << facts.text;
    EXPECT_EQ(facts.text.find("ran"), std::string::npos) << facts.text;
}

// A web server on loopback that answers every request and counts the connections it was offered.
struct CountingServer {
    LoopbackListener listener;
    std::atomic<int> connections{0};
    std::atomic<bool> stop{false};
    // Declared last because the thread starts as soon as it is initialised and uses the listener,
    // the counter and the flag, which must exist by then.
    std::thread thread{[this] {
        while (!stop) {
            pollfd p{listener.fd, POLLIN, 0};
            // The 50 ms limit lets the thread notice stop even when no connection comes.
            if (::poll(&p, 1, 50) <= 0) continue;
            int client = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // Counted on accept, before anything is read, so a connection that sends no request
            // counts as well.
            ++connections;
            char request[4096];
            (void)::read(client, request, sizeof request);
            const char reply[] = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>uzaktaki sayfa</p>";
            (void)::write(client, reply, sizeof reply - 1);
            ::close(client);
        }
    }};
    ~CountingServer() {
        // The order matters: the descriptor may be closed only after the thread that polls it has
        // ended.
        stop = true;
        thread.join();
        ::close(listener.fd);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(listener.port) + path;
    }
};

TEST(PdfRender, LoadsNothingFromOutsideAndNeverNavigatesAway) {
    CountingServer server;
    // A 2 x 2 PNG (cairo draws a single pixel as a fill): the document's own images come as data: URLs and must still be drawn.
    const std::string dot =
        "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFElEQVR4nGP4z8DAAMIM////ZwAAHu8E/KPItPcAAAAASUVORK5CYII=";
    // The refresh, stylesheet, font, image and frame would each connect to the server if loaded.
    // The refresh and the frame would also bring in its page, whose text "uzaktaki" is searched
    // for below.
    auto pdf = render_now(R"(<html><head>
<meta http-equiv="refresh" content="0;url=)" + server.url("/refresh") + R"(">
<link rel="stylesheet" href=")" + server.url("/style.css") + R"(">
<style>@font-face { font-family: Uzak; src: url()" + server.url("/font.ttf") + R"() }</style>
</head><body style="font-family: Uzak, sans-serif">
<p>Fatura metni</p>
<img src=")" + server.url("/logo.png") + R"(" width="40" height="40">
<img src=")" + dot + R"(" width="200" height="200">
<iframe src=")" + server.url("/frame") + R"("></iframe>
<a id="away" href=")" + server.url("/link") + R"(">bağlantı</a>
</body></html>)");
    ASSERT_TRUE(pdf) << pdf.error();
    auto facts = inspect(*pdf);
    EXPECT_NE(facts.text.find("Fatura metni"), std::string::npos) << "the given document was printed: " << facts.text;
    EXPECT_EQ(facts.text.find("uzaktaki"), std::string::npos) << facts.text;

    auto file = fs::temp_directory_path() / ("korvane-pdf-images-" + std::to_string(::getpid()) + ".pdf");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(pdf->data()), pdf->size());
    auto images = output_of("pdfimages -list " + file.string());
    fs::remove(file);
    EXPECT_NE(images.find("image"), std::string::npos) << "the data: image is drawn: " << images;

    // A refresh would fire within a moment of the load; give it that moment.
    Loop loop;
    // No guard is needed here, since this timer itself ends the loop after 1.5 seconds.
    g_timeout_add(1500, quit_loop, loop.loop);
    g_main_loop_run(loop.loop);
    EXPECT_EQ(server.connections.load(), 0);
}

TEST(PdfRender, SeveralRenderingsRunAtOnce) {
    ensure_gtk();
    Loop loop;
    const int heights[] = {500, 2000, 3000};
    // Sized in advance, so that each callback writes to its own slot and the slots never move.
    std::vector<std::optional<Result<Bytes>>> out(3);
    int left = 3;
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value because the loop variable changes before the callbacks
        // run.
        pdf::render(block_of(heights[i]), [&, i](Result<Bytes> r) {
            out[i] = std::move(r);
            if (--left == 0) loop.quit();
        });
    }
    // The main loop has not turned since the calls, so all three must still be pending.
    EXPECT_EQ(pdf::renderings_in_flight(), 3u);
    if (left > 0) loop.run();
    // 500 px falls under the minimum of 842, and 3000 px times 595/840 is exactly 2125.
    const double expected[] = {842, 1417, 2125};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(out[i].has_value() && *out[i]) << i;
        EXPECT_NEAR(inspect(**out[i]).height, expected[i], 0.01) << heights[i];
    }
}

TEST(PdfRender, RefusesToStartOffTheMainThread) {
    ensure_gtk();
    std::optional<Result<Bytes>> out;
    std::thread worker([&] { pdf::render("<p>x</p>", [&](Result<Bytes> r) { out = std::move(r); }); });
    // The join makes it safe to read out here. No main loop runs in this test, so the answer has
    // to come from within render() on the worker.
    worker.join();
    ASSERT_TRUE(out.has_value()) << "answered at once";
    ASSERT_FALSE(*out);
    EXPECT_EQ(out->error(), "PDF rendering must start on the main thread");
    EXPECT_EQ(pdf::renderings_in_flight(), 0u);
}

namespace {

// The framework's main-thread hand-off: a source on the main context, whichever thread posts it.
framework::Result<void> post_to_main(std::function<void()> fn) {
    // The function lives on the heap until GLib calls the destroy callback, which also happens
    // when the source is removed without having run, so its captures are released either way.
    // Default priority puts it ahead of ordinary idle work.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(fn)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    return {};
}

// Runs html_to_pdf on a runtime while the main loop turns, as the command does.
Result<Bytes> command(pdf::PostToMain post, const std::string& html, std::chrono::steady_clock::duration limit) {
    ensure_gtk();
    // Lives as long as the process, as in the program: a channel must not outlive its io_context.
    static framework::Runtime runtime(2, 1);
    Loop loop;
    std::optional<Result<Bytes>> out;
    runtime.spawn([&]() -> framework::awaitable<void> {
        // Resumes on a runtime thread, so the result goes to the main thread before out is written
        // and the loop is quit. That uses post_to_main and not the post argument, so the answer
        // arrives even when a test passes a post that refuses or drops its work.
        auto result = co_await pdf::html_to_pdf(post, html, limit);
        (void)post_to_main([&, result = std::move(result)]() mutable {
            out = std::move(result);
            loop.quit();
        });
    }());
    // The quit is itself a source on the main context, so it can only be dispatched once this loop
    // runs and cannot come too early.
    loop.run();
    if (!out) return framework::fail("test: no result in time");
    return std::move(*out);
}

// Counts direct children of this process that are WebKit web processes. One that has ended but is
// not yet reaped still has its entry in /proc and is counted.
int web_processes() {
    int count = 0;
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::ifstream stat(e.path() / "stat");
        std::string line;
        // Skips entries of /proc that are not processes, and processes that ended during the scan.
        if (!std::getline(stat, line)) continue;
        // The name in parentheses may itself contain a closing parenthesis, so the last one marks
        // its end.
        auto close = line.rfind(')');
        auto open = line.find('(');
        if (close == std::string::npos || open == std::string::npos) continue;
        auto comm = line.substr(open + 1, close - open - 1);
        int ppid = 0;
        // In "42 (name) S 7" the offset of 2 lands on the state letter, which is skipped, and 7 is
        // read as the parent.
        std::sscanf(line.c_str() + close + 2, "%*c %d", &ppid);
        // The kernel cuts process names to 15 characters, which is why the last letter of the name
        // is absent.
        if (ppid == ::getpid() && comm.rfind("WebKitWebProces", 0) == 0) ++count;
    }
    return count;
}

}  // namespace

TEST(HtmlToPdf, ReturnsThePdfBytes) {
    auto pdf = command(post_to_main, block_of(1189), std::chrono::seconds(20));
    ASSERT_TRUE(pdf) << pdf.error();
    EXPECT_NEAR(inspect(*pdf).height, 843, 0.01);
}

TEST(HtmlToPdf, RefusesOversizedDocumentsAndNulBytes) {
    // A document of exactly the limit is accepted. The first case below is one byte longer.
    EXPECT_TRUE(pdf::check_document(std::string(pdf::MAX_HTML_BYTES, 'a')));
    struct Case {
        const char* what;
        std::string html;
        const char* error;
    };
    // The NUL case passes an explicit length, since a string built from the pointer alone would
    // end at the NUL and hide it.
    const Case cases[] = {
        {"one byte over 8 MiB", std::string(pdf::MAX_HTML_BYTES + 1, 'a'), "more than the 8 MiB"},
        {"40 MB", std::string(40'000'000, 'a'), "more than the 8 MiB"},
        {"a NUL in the middle", std::string("<p>Fatura</p>\0<p>kalan</p>", 27), "the HTML contains a NUL byte"},
    };
    for (const auto& c : cases) {
        auto pdf = command(post_to_main, c.html, std::chrono::seconds(20));
        ASSERT_FALSE(pdf) << c.what;
        EXPECT_NE(pdf.error().find(c.error), std::string::npos) << c.what << ": " << pdf.error();
        // The renderer refuses it as well, without starting a web view.
        ensure_gtk();
        std::optional<Result<Bytes>> direct;
        // No loop is run for this call, so the refusal must arrive before render() returns.
        pdf::render(c.html, [&](Result<Bytes> r) { direct = std::move(r); });
        ASSERT_TRUE(direct.has_value()) << c.what << ": answered at once";
        EXPECT_FALSE(*direct) << c.what;
        EXPECT_EQ(pdf::renderings_in_flight(), 0u);
    }
}

TEST(HtmlToPdf, TimedOutRenderingIsTornDown) {
    // One millisecond is far too short to lay out and print a page, so the limit is what ends the
    // command.
    auto pdf = command(post_to_main, block_of(1000), std::chrono::milliseconds(1));
    ASSERT_FALSE(pdf);
    EXPECT_EQ(pdf.error(), "PDF rendering timed out");
    EXPECT_EQ(pdf::renderings_in_flight(), 0u);
    // Its web process goes too; give the system a moment to reap it.
    Loop loop;
    // Waits up to 50 times 100 ms, about 5 seconds, and stops as soon as no web process is left.
    // Turning the loop instead of sleeping lets GLib handle the end of the child.
    for (int i = 0; i < 50 && web_processes() > 0; ++i) {
        g_timeout_add(100, quit_loop, loop.loop);
        g_main_loop_run(loop.loop);
    }
    EXPECT_EQ(web_processes(), 0);
}

TEST(HtmlToPdf, HandOffFailuresAndDroppedWork) {
    // The error of a failed hand-off must reach the caller word for word.
    auto refused = command([](std::function<void()>) -> Result<void> { return framework::fail("window is gone"); },
                           "<p>x</p>", std::chrono::seconds(5));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "window is gone");

    // The closure is dropped unrun: the command learns at once instead of waiting out the limit.
    auto started = std::chrono::steady_clock::now();
    auto dropped =
        command([](std::function<void()>) -> Result<void> { return {}; }, "<p>x</p>", std::chrono::seconds(5));
    ASSERT_FALSE(dropped);
    EXPECT_EQ(dropped.error(), "PDF rendering stopped");
    // Four seconds lies below the limit of five, so an answer that came only from the timeout
    // would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
}
