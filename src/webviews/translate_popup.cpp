#include "webviews/translate_popup.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/try.hpp"
#include "shell/args.hpp"
#include "shell/gref.hpp"
#include "shell/main_thread.hpp"
#include "shell/main_window.hpp"
#include "shell/shell.hpp"
#include "url/url.hpp"
#include "webviews/popup_args.hpp"
#include "webviews/popup_navigation.hpp"
#include "webviews/popup_view.hpp"
#include "webviews/translate_page.hpp"

namespace kiv::webviews {

namespace {

constexpr const char* kCssClass = "kiv-tr-popup";
constexpr const char* kCssKey = "kiv-tr-popup-css";

// The page draws its own card; the pop-over itself adds no frame, padding or shadow.
constexpr const char* kPopoverCss =
    "popover.kiv-tr-popup, popover.kiv-tr-popup > contents {"
    " padding: 0; margin: 0; border: none; border-radius: 0; box-shadow: none;"
    " background: none; }";

// One style provider per display, kept on the display itself.
void ensure_popover_style(GtkWidget* widget) {
    GdkDisplay* display = gtk_widget_get_display(widget);
    if (!display || g_object_get_data(G_OBJECT(display), kCssKey))
        return;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kPopoverCss, -1);
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_set_data_full(G_OBJECT(display), kCssKey, provider, g_object_unref);
}

int to_pixels(double v, int min) {
    if (!std::isfinite(v))
        return min > 0 ? min : 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    return std::max(min, static_cast<int>(std::clamp(std::round(v), lo, hi)));
}

GtkPopover* popover_of(WebKitWebView* view) {
    return GTK_POPOVER(gtk_widget_get_ancestor(GTK_WIDGET(view), GTK_TYPE_POPOVER));
}

// Forgets the label if it still names view, hides the pop-over and drops it (main thread).
void close_popover(shell::Shell& shell, GtkPopover* popover) {
    auto* view = WEBKIT_WEB_VIEW(gtk_popover_get_child(popover));
    if (auto* registry = shell.webviews();
        registry && view && registry->find(kTranslatePopupLabel) == view)
        registry->remove(kTranslatePopupLabel);
    if (gtk_widget_get_visible(GTK_WIDGET(popover)))
        gtk_popover_popdown(popover);
    if (gtk_widget_get_parent(GTK_WIDGET(popover)))
        gtk_widget_unparent(GTK_WIDGET(popover));
}

void close_translate_popup(shell::Shell& shell) {
    auto* registry = shell.webviews();
    WebKitWebView* view = registry ? registry->find(kTranslatePopupLabel) : nullptr;
    if (!view)
        return;
    if (GtkPopover* popover = popover_of(view))
        close_popover(shell, popover);
    else
        registry->remove(kTranslatePopupLabel);
}

// The pop-over has hidden itself (Escape); drop it once the signal has returned, never inside
// its own emission.
void on_popover_closed(GtkPopover* popover, gpointer data) {
    auto* shell = static_cast<shell::Shell*>(data);
    struct Pending {
        shell::Shell* shell;
        shell::GRef<GtkPopover> popover;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer p) -> gboolean {
            auto* pending = static_cast<Pending*>(p);
            close_popover(*pending->shell, pending->popover.get());
            return G_SOURCE_REMOVE;
        },
        new Pending{shell, shell::GRef<GtkPopover>::ref(popover)},
        +[](gpointer p) { delete static_cast<Pending*>(p); });
}

// Closes the pop-up from the main loop, outside the signal or event that asked for it.
void close_soon(shell::Shell& shell) {
    g_idle_add(
        +[](gpointer data) -> gboolean {
            close_translate_popup(*static_cast<shell::Shell*>(data));
            return G_SOURCE_REMOVE;
        },
        &shell);
}

bool popup_open(shell::Shell& shell) {
    auto* registry = shell.webviews();
    return registry && registry->find(kTranslatePopupLabel);
}

// A press on the window itself, not on the pop-over or a list it opened (their presses reach
// the window's controllers too, from surfaces of their own). The press goes on to its target.
gboolean on_window_event(GtkEventControllerLegacy* controller, GdkEvent* event, gpointer data) {
    auto& shell = *static_cast<shell::Shell*>(data);
    if (gdk_event_get_event_type(event) != GDK_BUTTON_PRESS || !popup_open(shell))
        return GDK_EVENT_PROPAGATE;
    GtkWidget* window = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
    if (gdk_event_get_surface(event) == gtk_native_get_surface(GTK_NATIVE(window)))
        close_soon(shell);
    return GDK_EVENT_PROPAGATE;
}

// A list the pop-up's page opened (a select's) is a pop-over of its own, inside ours.
bool list_open(shell::Shell& shell) {
    auto* registry = shell.webviews();
    WebKitWebView* view = registry ? registry->find(kTranslatePopupLabel) : nullptr;
    for (GtkWidget* child = view ? gtk_widget_get_first_child(GTK_WIDGET(view)) : nullptr; child;
         child = gtk_widget_get_next_sibling(child))
        if (GTK_IS_POPOVER(child) && gtk_widget_get_visible(child))
            return true;
    return false;
}

// The window is no longer the active one: another application took the focus, or the window
// was minimised. While the pop-up's own list is open the window is inactive too: that list holds
// the focus, and the window becomes active again when it closes.
void on_window_active(GtkWindow* window, GParamSpec*, gpointer data) {
    auto& shell = *static_cast<shell::Shell*>(data);
    if (!gtk_window_is_active(window) && popup_open(shell) && !list_open(shell))
        close_soon(shell);
}

void on_surface_state(GdkToplevel* toplevel, GParamSpec*, gpointer data) {
    auto& shell = *static_cast<shell::Shell*>(data);
    if ((gdk_toplevel_get_state(toplevel) & GDK_TOPLEVEL_STATE_MINIMIZED) && popup_open(shell))
        close_soon(shell);
}

// The pop-over takes no grab (a grab would swallow the press that closes it and, once a
// select's own list has come and gone, every later press too), so the window it belongs to
// closes it. Installed once per window; the handlers find the pop-up through its label.
void watch_window(shell::Shell& shell, GtkWindow* window) {
    constexpr const char* kWatched = "kiv-tr-popup-watch";
    if (g_object_get_data(G_OBJECT(window), kWatched))
        return;
    g_object_set_data(G_OBJECT(window), kWatched, GINT_TO_POINTER(1));
    GtkEventController* presses = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(presses, GTK_PHASE_CAPTURE);
    g_signal_connect(presses, "event", G_CALLBACK(on_window_event), &shell);
    gtk_widget_add_controller(GTK_WIDGET(window), presses);
    g_signal_connect(window, "notify::is-active", G_CALLBACK(on_window_active), &shell);
    if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
        surface && GDK_IS_TOPLEVEL(surface))
        g_signal_connect(surface, "notify::state", G_CALLBACK(on_surface_state), &shell);
}

// A pop-over destroyed with its window must not leave its label behind.
void on_view_destroy(GtkWidget* view, gpointer data) {
    auto* shell = static_cast<shell::Shell*>(data);
    if (auto* registry = shell->webviews();
        registry && registry->find(kTranslatePopupLabel) == WEBKIT_WEB_VIEW(view))
        registry->remove(kTranslatePopupLabel);
}

} // namespace

std::expected<void, std::string> open_popup_window(shell::Shell& shell, const std::string& window,
                                                   std::string site_label, const std::string& uri,
                                                   shell::Rect rect) {
    close_translate_popup(shell);
    shell::MainWindow* main = shell.main_window();
    shell::WebviewRegistry* registry = shell.webviews();
    if (!main || !registry || !shell.window(window))
        return std::unexpected("window '" + window + "' not found");

    shell::AppHandle* app = &shell;
    WebKitWebView* view =
        new_popup_view([app, site = std::move(site_label)](std::string_view target) {
            return translate_popup_on_navigation(*app, site, target);
        });
    gtk_widget_set_size_request(GTK_WIDGET(view), to_pixels(rect.width, 1),
                                to_pixels(rect.height, 1));

    GtkWidget* popover = gtk_popover_new();
    gtk_widget_add_css_class(popover, kCssClass);
    ensure_popover_style(popover);
    gtk_popover_set_has_arrow(GTK_POPOVER(popover), FALSE);
    gtk_popover_set_autohide(GTK_POPOVER(popover), FALSE);
    gtk_popover_set_position(GTK_POPOVER(popover), GTK_POS_BOTTOM);
    gtk_popover_set_child(GTK_POPOVER(popover), GTK_WIDGET(view));
    // The pop-over hangs below a one-pixel line along the rectangle's top edge and is moved
    // up by that pixel, so its corner lands on (x, y) unless the screen edge pushes it.
    GdkRectangle anchor{to_pixels(rect.x, std::numeric_limits<int>::min()),
                        to_pixels(rect.y, std::numeric_limits<int>::min()),
                        to_pixels(rect.width, 1), 1};
    gtk_popover_set_pointing_to(GTK_POPOVER(popover), &anchor);
    gtk_popover_set_offset(GTK_POPOVER(popover), 0, -1);
    gtk_widget_set_parent(popover, GTK_WIDGET(main->overlay()));

    g_signal_connect(popover, "closed", G_CALLBACK(on_popover_closed), &shell);
    g_signal_connect(view, "destroy", G_CALLBACK(on_view_destroy), &shell);

    watch_window(shell, main->gtk_window());
    registry->add_named(std::string(kTranslatePopupLabel), view);
    load_popup_page(view, uri);
    gtk_popover_popup(GTK_POPOVER(popover));
    gtk_widget_grab_focus(GTK_WIDGET(view));
    return {};
}

bool translate_popup_on_navigation(shell::AppHandle& app, std::string_view site_label,
                                   std::string_view uri) {
    auto payload = translate_popup_choice(uri, site_label);
    if (!payload)
        return true;
    app.emit("kiv-translate-popup", *payload);
    return false;
}

void translate_popup_open(shell::Call call) {
    auto args = TRY_OR(call.reply.reject, read_translate_popup_args(call));
    auto url = TRY_OR(call.reply.reject, url::parse(translate_popup_html(args.page)));
    auto& shell = shell::Shell::from(*call.app);
    std::expected<void, std::string> result;
    shell::run_on_main_thread_and_wait([&] {
        result = open_popup_window(shell, call.window_label, std::move(args.site_label), url.href(),
                                   args.rect);
    });
    TRY_OR(call.reply.reject, result);
    call.reply.resolve();
}

void translate_popup_close(shell::Call call) {
    auto& shell = shell::Shell::from(*call.app);
    shell::run_on_main_thread_and_wait([&] { close_translate_popup(shell); });
    call.reply.resolve();
}

} // namespace kiv::webviews
