// Development tool: renders a URL in WebKitGTK (the app's engine) and writes a PNG of the view, so
// pages such as the widget gallery can be looked at as the app would draw them.
//   korvane-snapshot URL OUT.png [WIDTH HEIGHT [DELAY_MS]]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Job {
    std::string out;
    int delay_ms = 800;
    int status = 1;
};

void on_snapshot(GObject* view, GAsyncResult* result, gpointer data) {
    auto* job = static_cast<Job*>(data);
    GError* error = nullptr;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (!surface) {
        std::fprintf(stderr, "snapshot failed: %s\n", error ? error->message : "?");
        g_clear_error(&error);
    } else {
        job->status = cairo_surface_write_to_png(surface, job->out.c_str()) == CAIRO_STATUS_SUCCESS ? 0 : 1;
        cairo_surface_destroy(surface);
    }
    gtk_main_quit();
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* job = static_cast<Job*>(data);
    struct Later {
        WebKitWebView* view;
        Job* job;
    };
    g_timeout_add(job->delay_ms, +[](gpointer p) -> gboolean {
        auto* later = static_cast<Later*>(p);
        webkit_web_view_get_snapshot(later->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                                     nullptr, on_snapshot, later->job);
        delete later;
        return G_SOURCE_REMOVE;
    }, new Later{view, job});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: korvane-snapshot URL OUT.png [WIDTH HEIGHT [DELAY_MS]]\n");
        return 2;
    }
    // Without a session bus GIO would start one (and WebKit an accessibility bus) that outlive us:
    // run inside a private bus that ends with this process, and keep accessibility off.
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr && std::getenv("KORVANE_SNAPSHOT_PRIVATE_BUS") == nullptr) {
        ::setenv("KORVANE_SNAPSHOT_PRIVATE_BUS", "1", 1);
        std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
        for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execvp("dbus-run-session", args.data());
        std::perror("dbus-run-session");
        return 1;
    }
    ::setenv("NO_AT_BRIDGE", "1", 0);
    ::setenv("WEBKIT_A11Y_BUS_ADDRESS", "unix:path=/nonexistent/korvane-a11y", 0);
    gtk_init(&argc, &argv);
    Job job;
    job.out = argv[2];
    int width = argc > 4 ? std::atoi(argv[3]) : 1200;
    int height = argc > 4 ? std::atoi(argv[4]) : 800;
    if (argc > 5) job.delay_ms = std::atoi(argv[5]);
    GtkWidget* window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    gtk_widget_set_size_request(GTK_WIDGET(view), width, height);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &job);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(view, argv[1]);
    g_timeout_add_seconds(60, +[](gpointer) -> gboolean {
        std::fprintf(stderr, "timed out\n");
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }, nullptr);
    gtk_main();
    return job.status;
}
