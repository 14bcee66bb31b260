// Loads one page in a real WebKitGTK view, runs a measuring script in it and prints what the script
// returns, so that layout can be checked as the app's engine lays it out.
//   kit_layout_test URL SCRIPT_FILE [WIDTH HEIGHT]
// The script is the body of an async function; its result (a string) goes to standard output. With
// SNAPSHOT.png the view is then also written as a PNG, so the runner can weigh what was drawn.
//   kit_layout_test URL SCRIPT_FILE WIDTH HEIGHT SNAPSHOT.png
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Job {
    std::string script;
    std::string snapshot;
    int status = 1;
};

void on_snapshot(GObject* view, GAsyncResult* result, gpointer data) {
    auto* job = static_cast<Job*>(data);
    GError* error = nullptr;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (!surface) {
        std::fprintf(stderr, "the snapshot failed: %s\n", error ? error->message : "?");
        g_clear_error(&error);
        job->status = 1;
    } else {
        if (cairo_surface_write_to_png(surface, job->snapshot.c_str()) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "cannot write %s\n", job->snapshot.c_str());
            job->status = 1;
        }
        cairo_surface_destroy(surface);
    }
    gtk_main_quit();
}

void on_result(GObject* view, GAsyncResult* result, gpointer data) {
    auto* job = static_cast<Job*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (!value) {
        std::fprintf(stderr, "the script failed: %s\n", error ? error->message : "?");
        g_clear_error(&error);
    } else {
        char* text = jsc_value_to_string(value);
        std::printf("%s\n", text);
        g_free(text);
        g_object_unref(value);
        job->status = 0;
        if (!job->snapshot.empty()) {
            webkit_web_view_get_snapshot(WEBKIT_WEB_VIEW(view), WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                         WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, on_snapshot, job);
            return;
        }
    }
    gtk_main_quit();
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* job = static_cast<Job*>(data);
    webkit_web_view_call_async_javascript_function(view, job->script.c_str(), -1, nullptr, nullptr, nullptr,
                                                   nullptr, on_result, job);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kit_layout_test URL SCRIPT_FILE [WIDTH HEIGHT [SNAPSHOT.png]]\n");
        return 2;
    }
    gtk_init(&argc, &argv);
    Job job;
    gchar* script = nullptr;
    if (!g_file_get_contents(argv[2], &script, nullptr, nullptr)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    job.script = script;
    g_free(script);
    const int width = argc > 4 ? std::atoi(argv[3]) : 1200;
    const int height = argc > 4 ? std::atoi(argv[4]) : 800;
    if (argc > 5) job.snapshot = argv[5];
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_widget_set_size_request(GTK_WIDGET(view), width, height);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &job);
    gtk_widget_show_all(window);
    // Keyboard focus, so that the page's own focus styles (focus-visible) apply as for a user.
    gtk_widget_grab_focus(GTK_WIDGET(view));
    gtk_window_present(GTK_WINDOW(window));
    webkit_web_view_load_uri(view, argv[1]);
    g_timeout_add_seconds(60, +[](gpointer) -> gboolean {
        std::fprintf(stderr, "timed out\n");
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }, nullptr);
    gtk_main();
    return job.status;
}
