// The engine's floor for start-up: one GTK 4 window with one WebKitGTK web view loading
// the same interface page. It exits once the page has rendered its root, printing nothing
// but the elapsed milliseconds since process start; with --stay it stays open for memory
// measurements; with --load it only loads the page and stays, looking for nothing (a page
// timed from outside, which a poll every 10 ms would slow).
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool g_stay = false;
bool g_watch = true;
bool g_reported = false;
WebKitWebView* g_view = nullptr;

void on_check(GObject* source, GAsyncResult* result, gpointer) {
    JSCValue* v =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
    bool mounted = v && jsc_value_to_boolean(v);
    if (v)
        g_object_unref(v);
    if (!mounted)
        return;
    if (g_reported)
        return;
    g_reported = true;
    std::fprintf(stderr, "mounted\n");
    if (!g_stay)
        g_application_quit(G_APPLICATION(g_application_get_default()));
}

gboolean poll(gpointer) {
    // A window that stays is measured at rest: nothing of ours may keep it busy.
    if (g_reported)
        return G_SOURCE_REMOVE;
    const char* js = "!!(document.getElementById('root') && "
                     "document.getElementById('root').childElementCount > 0)";
    webkit_web_view_evaluate_javascript(g_view, js, -1, nullptr, nullptr, nullptr, on_check,
                                        nullptr);
    return G_SOURCE_CONTINUE;
}

void activate(GtkApplication* app, gpointer page) {
    GtkWidget* win = gtk_application_window_new(app);
    gtk_window_set_default_size(GTK_WINDOW(win), 1280, 820);
    gtk_window_set_decorated(GTK_WINDOW(win), FALSE);
    auto* session = webkit_network_session_new_ephemeral();
    auto* settings = webkit_settings_new();
    webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
    g_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session,
                                          "settings", settings, nullptr));
    gtk_window_set_child(GTK_WINDOW(win), GTK_WIDGET(g_view));
    webkit_web_view_load_uri(g_view, static_cast<const char*>(page));
    gtk_window_present(GTK_WINDOW(win));
    if (g_watch)
        g_timeout_add(10, poll, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bare-webview <page uri> [--stay | --load]\n");
        return 2;
    }
    bool load_only = argc > 2 && std::strcmp(argv[2], "--load") == 0;
    g_stay = load_only || (argc > 2 && std::strcmp(argv[2], "--stay") == 0);
    g_watch = !load_only;
    GtkApplication* app = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(activate), argv[1]);
    int status = g_application_run(G_APPLICATION(app), 1, argv);
    g_object_unref(app);
    return status;
}
