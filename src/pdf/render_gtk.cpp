// The off-screen WebKitGTK renderer: load the HTML with page scripts off, measure the document with
// our own script, print it through GTK's print-to-file backend onto one page of the computed size.
#include <gtk/gtk.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/render.hpp"

namespace pdf {
namespace {

// WebKitGTK lays a printed page out 743 CSS px wide per 595 pt of paper whatever the print scale
// (the scale only shrinks the drawing; content wider than the page is shrunk to fit). Zooming the
// printed root by 743/840 makes the page LAYOUT_WIDTH px wide, the width the document was measured
// at, and draws each CSS px as 595/840 pt.
constexpr double PRINT_LAYOUT_WIDTH = 743;

std::string print_style() {
    char zoom[32];
    std::snprintf(zoom, sizeof zoom, "%.12f", PRINT_LAYOUT_WIDTH / LAYOUT_WIDTH);
    return std::string("@media print { html { zoom: ") + zoom + " !important } }";
}

constexpr const char* HEIGHT_SCRIPT = "document.documentElement.scrollHeight";

struct Render {
    std::uint64_t id = 0;
    Done done;
    std::string html;         // until it is loaded
    bool navigated = false;   // the one navigation allowed, the load of the document, has begun
    GtkWidget* window = nullptr;  // the off-screen toplevel; owns the web view
    WebKitWebView* view = nullptr;
    WebKitPrintOperation* print = nullptr;
    GCancellable* cancellable = nullptr;
    std::string dir;  // private temporary folder of the printed file
};

// Main thread only, like everything in this file.
std::vector<std::unique_ptr<Render>> renders;
std::uint64_t last_id = 0;

bool on_main_thread() { return ::syscall(SYS_gettid) == ::getpid(); }

gpointer key_of(std::uint64_t id) { return GSIZE_TO_POINTER(static_cast<gsize>(id)); }
std::uint64_t id_of(gpointer key) { return GPOINTER_TO_SIZE(key); }

Render* find(std::uint64_t id) {
    for (auto& r : renders)
        if (r->id == id) return r.get();
    return nullptr;
}

std::unique_ptr<Render> take(std::uint64_t id) {
    auto it = std::find_if(renders.begin(), renders.end(), [id](const auto& r) { return r->id == id; });
    if (it == renders.end()) return nullptr;
    auto render = std::move(*it);
    renders.erase(it);
    return render;
}

// Renderings share one ephemeral context of their own: nothing of the application's web view
// (storage, cookies, its web process) is reachable from a document being printed.
WebKitWebContext* context() {
    static WebKitWebContext* shared = webkit_web_context_new_ephemeral();
    return shared;
}

// Every load but the document's own is blocked (the rule engine never applies to data: URLs,
// which is how the document's own images arrive). Compiled once per process; renderings that
// start meanwhile wait for it.
constexpr const char* BLOCK_ALL_RULES = R"([{"trigger":{"url-filter":".*"},"action":{"type":"block"}}])";

struct Blocker {
    enum class State { Unset, Compiling, Ready } state = State::Unset;
    WebKitUserContentFilter* filter = nullptr;
    std::vector<std::uint64_t> waiting;
    std::string dir;
};
Blocker blocker;

void start_load(Render& r);
void finish(std::uint64_t id, framework::Result<framework::Bytes> result);

void on_blocker_compiled(GObject* source, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    blocker.filter =
        webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
    // A failure is tried again by the next rendering.
    blocker.state = blocker.filter ? Blocker::State::Ready : Blocker::State::Unset;
    std::string why = std::string("the renderer could not block outside loads: ") +
                      (error && error->message ? error->message : "no filter");
    g_clear_error(&error);
    // The compiled rules now live in memory; the store's files are of no further use.
    std::error_code ec;
    std::filesystem::remove_all(blocker.dir, ec);
    auto waiting = std::move(blocker.waiting);
    for (auto id : waiting) {
        if (auto* r = find(id)) {
            if (blocker.filter) start_load(*r);
            else finish(id, framework::fail(why));
        }
    }
}

// Loads the document once the blocker is ready; a blocker that cannot be made fails the
// rendering rather than printing a document that may reach the network.
void load_when_blocked(Render& r) {
    switch (blocker.state) {
        case Blocker::State::Ready: return start_load(r);
        case Blocker::State::Compiling: blocker.waiting.push_back(r.id); return;
        case Blocker::State::Unset: break;
    }
    blocker.state = Blocker::State::Compiling;
    blocker.waiting.push_back(r.id);
    GError* error = nullptr;
    gchar* dir = g_dir_make_tmp("korvane-pdf-rules-XXXXXX", &error);
    if (!dir) {
        g_clear_error(&error);
        blocker.state = Blocker::State::Unset;
        blocker.waiting.clear();
        return finish(r.id, framework::fail("the renderer could not block outside loads: no temporary folder"));
    }
    blocker.dir = dir;
    WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(dir);
    g_free(dir);
    GBytes* rules = g_bytes_new_static(BLOCK_ALL_RULES, std::strlen(BLOCK_ALL_RULES));
    webkit_user_content_filter_store_save(store, "korvane-pdf-block-all", rules, nullptr, on_blocker_compiled,
                                          nullptr);
    g_bytes_unref(rules);
    g_object_unref(store);
}

std::string pdf_path(const Render& r) { return r.dir + "/page.pdf"; }

void remove_files(const Render& r) {
    if (r.dir.empty()) return;
    ::unlink(pdf_path(r).c_str());
    ::rmdir(r.dir.c_str());
}

// The web view goes on an idle turn: the teardown may start inside one of its own signals.
void release(std::unique_ptr<Render> r, bool end_web_process) {
    g_cancellable_cancel(r->cancellable);
    g_signal_handlers_disconnect_by_data(r->view, key_of(r->id));
    if (r->print) g_signal_handlers_disconnect_by_data(r->print, key_of(r->id));
    if (end_web_process) webkit_web_view_terminate_web_process(r->view);
    remove_files(*r);
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            std::unique_ptr<Render> r(static_cast<Render*>(data));
            if (r->print) g_object_unref(r->print);
            gtk_widget_destroy(r->window);
            g_object_unref(r->cancellable);
            return G_SOURCE_REMOVE;
        },
        r.release(), nullptr);
}

void finish(std::uint64_t id, framework::Result<framework::Bytes> result) {
    auto r = take(id);
    if (!r) return;  // already finished: a late report changes nothing
    auto done = std::move(r->done);
    release(std::move(r), false);
    if (done) done(std::move(result));
}

void finish_with(std::uint64_t id, const GError* error, const char* fallback) {
    finish(id, framework::fail(error && error->message ? error->message : fallback));
}

void on_printed(WebKitPrintOperation*, gpointer key) {
    auto* r = find(id_of(key));
    if (!r) return;
    gchar* data = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(pdf_path(*r).c_str(), &data, &length, nullptr) || length == 0) {
        g_free(data);
        finish(r->id, framework::fail("WebKit returned no PDF"));
        return;
    }
    framework::Bytes bytes(reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + length);
    g_free(data);
    finish(r->id, std::move(bytes));
}

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer key) {
    finish_with(id_of(key), error, "WebKit returned no PDF");
}

void print(Render& r, double css_height) {
    GError* error = nullptr;
    gchar* dir = g_dir_make_tmp("korvane-pdf-XXXXXX", &error);
    if (!dir) {
        finish_with(r.id, error, "no temporary folder for the PDF");
        g_clear_error(&error);
        return;
    }
    r.dir = dir;
    g_free(dir);
    gchar* uri = g_filename_to_uri(pdf_path(r).c_str(), nullptr, nullptr);

    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        // WebKit cuts pages in whole pixels, so a document that ends within a pixel of the page's foot
    // would spill a sliver onto a second page; the page is one, and only the first is printed.
    gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_RANGES);
    GtkPageRange first_page{0, 0};
    gtk_print_settings_set_page_ranges(settings, &first_page, 1);
    g_free(uri);

    GtkPaperSize* paper =
        gtk_paper_size_new_custom("korvane-page", "Korvane page", PAGE_WIDTH, page_height(css_height), GTK_UNIT_POINTS);
    GtkPageSetup* setup = gtk_page_setup_new();
    gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_page_setup_set_paper_size(setup, paper);
    gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_POINTS);
    gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_POINTS);
    gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_POINTS);
    gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_POINTS);
    gtk_paper_size_free(paper);

    r.print = webkit_print_operation_new(r.view);
    webkit_print_operation_set_print_settings(r.print, settings);
    webkit_print_operation_set_page_setup(r.print, setup);
    g_object_unref(settings);
    g_object_unref(setup);
    g_signal_connect(r.print, "finished", G_CALLBACK(on_printed), key_of(r.id));
    g_signal_connect(r.print, "failed", G_CALLBACK(on_print_failed), key_of(r.id));
    webkit_print_operation_print(r.print);
}

void on_measured(GObject* source, GAsyncResult* result, gpointer key) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    g_clear_error(&error);  // as with a missing result, the page then gets the smallest height
    double height = 0;
    if (value && jsc_value_is_number(value)) height = jsc_value_to_double(value);
    if (value) g_object_unref(value);
    if (auto* r = find(id_of(key))) print(*r, height);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer key) {
    auto* r = find(id_of(key));
    if (!r || event != WEBKIT_LOAD_FINISHED || r->print) return;
    webkit_web_view_evaluate_javascript(view, HEIGHT_SCRIPT, -1, nullptr, nullptr, r->cancellable, on_measured, key);
}

// The document may not take the view anywhere else: no link, refresh, frame or new window.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer key) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* r = find(id_of(key));
    bool first = r && !r->navigated;
    if (r) r->navigated = true;
    if (first && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri && std::strcmp(uri, "about:blank") == 0) {
            webkit_policy_decision_use(decision);
            return TRUE;
        }
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer key) {
    finish_with(id_of(key), error, "the document could not be loaded");
    return TRUE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer key) {
    finish(id_of(key), framework::fail("WebKit's web process ended"));
}

void start_load(Render& r) {
    webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(r.view), blocker.filter);
    auto html = std::move(r.html);
    webkit_web_view_load_html(r.view, html.c_str(), nullptr);
}

}  // namespace

double page_height(double css_height) {
    if (!std::isfinite(css_height) || css_height < 0) css_height = 0;
    // Divided rather than multiplied by a rounded ratio, so whole multiples of 840 px stay exact.
    return std::max(MIN_PAGE_HEIGHT, std::ceil(css_height * PAGE_WIDTH / LAYOUT_WIDTH));
}

std::uint64_t render(const std::string& html, Done done) {
    if (!on_main_thread()) {
        done(framework::fail("PDF rendering must start on the main thread"));
        return 0;
    }
    if (auto checked = check_document(html); !checked) {
        done(framework::fail(checked.error()));
        return 0;
    }
    auto r = std::make_unique<Render>();
    r->id = ++last_id;
    r->done = std::move(done);
    r->html = html;
    r->cancellable = g_cancellable_new();

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript_markup(settings, FALSE);  // our evaluate_javascript still runs
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
        print_style().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
    r->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context(), "settings", settings,
                                           "user-content-manager", content, nullptr));
    g_object_unref(content);
    g_object_unref(settings);
    // Measured in a view of the layout width and 1 px high: a taller viewport would be the least
    // scrollHeight ever reported.
    gtk_widget_set_size_request(GTK_WIDGET(r->view), static_cast<int>(LAYOUT_WIDTH), 1);
    r->window = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(r->window), GTK_WIDGET(r->view));
    gtk_widget_show_all(r->window);

    auto key = key_of(r->id);
    g_signal_connect(r->view, "load-changed", G_CALLBACK(on_load_changed), key);
    g_signal_connect(r->view, "load-failed", G_CALLBACK(on_load_failed), key);
    g_signal_connect(r->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), key);
    g_signal_connect(r->view, "decide-policy", G_CALLBACK(on_decide_policy), key);

    auto id = r->id;
    renders.push_back(std::move(r));
    load_when_blocked(*renders.back());
    return id;
}

void cancel(std::uint64_t id) {
    if (auto r = take(id)) release(std::move(r), true);
}

std::size_t renderings_in_flight() { return renders.size(); }

}  // namespace pdf
