// The engine's floor for opening a tab: a GTK 4 window with an overlay, and one WebKitGTK
// web view added above it that loads a page; prints the milliseconds from the request to
// the finished load, one line per URL given on standard input, until it ends.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// The overlay lives for the whole run. Each URL's web view is added above its label and removed
// once its load finishes.
GtkOverlay* g_overlay = nullptr;
WebKitWebView* g_view = nullptr;
// Set just before the view is created, so each time includes building the web view as well as
// loading the page.
std::chrono::steady_clock::time_point g_start;

void next_url();

// Only the finished event stops the clock; every earlier load event returns at once.
void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_start);
    std::printf("%.3f\n", ms.count());
    std::fflush(stdout);
    // Removing the view before the next one is made keeps at most one tab view in the overlay at a
    // time.
    gtk_overlay_remove_overlay(g_overlay, GTK_WIDGET(view));
    g_view = nullptr;
    // The next URL is started from an idle callback, so the new view is built only after this
    // signal handler has returned.
    g_idle_add(
        +[](gpointer) -> gboolean {
            next_url();
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

void next_url() {
    char line[4096];
    // End of input, or a read error, quits the application, which ends g_application_run in main.
    if (!std::fgets(line, sizeof line, stdin)) {
        g_application_quit(g_application_get_default());
        return;
    }
    // fgets keeps the line feed. A line longer than 4095 characters is read in pieces, and each
    // piece is taken as a URL.
    std::string url(line);
    // Strips trailing line feeds and carriage returns, so "\r\n" line endings work too.
    while (!url.empty() && (url.back() == '\n' || url.back() == '\r'))
        url.pop_back();
    // Function-local statics: the context and the session are made on the first call and shared by
    // every later view, so their creation cost falls only on the first URL.
    static WebKitWebContext* context = webkit_web_context_new();
    static WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    g_start = std::chrono::steady_clock::now();
    g_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                          "network-session", session, nullptr));
    g_signal_connect(g_view, "load-changed", G_CALLBACK(on_load), nullptr);
    gtk_widget_set_halign(GTK_WIDGET(g_view), GTK_ALIGN_START);
    gtk_widget_set_valign(GTK_WIDGET(g_view), GTK_ALIGN_START);
    gtk_widget_set_size_request(GTK_WIDGET(g_view), 1000, 700);
    gtk_overlay_add_overlay(g_overlay, GTK_WIDGET(g_view));
    gtk_widget_grab_focus(GTK_WIDGET(g_view));
    webkit_web_view_load_uri(g_view, url.c_str());
}

void activate(GtkApplication* app, gpointer) {
    GtkWidget* win = gtk_application_window_new(app);
    gtk_window_set_default_size(GTK_WINDOW(win), 1280, 820);
    g_overlay = GTK_OVERLAY(gtk_overlay_new());
    gtk_overlay_set_child(g_overlay, gtk_label_new("interface"));
    gtk_window_set_child(GTK_WINDOW(win), GTK_WIDGET(g_overlay));
    gtk_window_present(GTK_WINDOW(win));
    // "ready" tells whatever drives standard input that the window is up before the first URL is
    // read.
    std::printf("ready\n");
    std::fflush(stdout);
    next_url();
}

} // namespace

int main(int argc, char** argv) {
    GtkApplication* app = gtk_application_new("com.kiv.bench.baretab", G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(activate), nullptr);
    // Passing a count of 1 gives GApplication no command-line arguments to interpret.
    int status = g_application_run(G_APPLICATION(app), 1, argv);
    g_object_unref(app);
    return status;
}
