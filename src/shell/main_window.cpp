#include "shell/main_window.hpp"

#include <cmath>

#include "base/try.hpp"
#include "shell/resize_edges.hpp"

namespace kiv::shell {

MainWindow::MainWindow(GtkApplication* app, const manifest::WindowConfig& cfg,
                       WebKitWebView* interface_view, std::function<void(WindowEvent)> on_event)
    : m_on_event(std::move(on_event)), m_view(interface_view) {
    m_window = GTK_WINDOW(gtk_application_window_new(app));
    gtk_window_set_title(m_window, cfg.title.c_str());
    gtk_window_set_default_size(m_window, cfg.width, cfg.height);
    gtk_widget_set_size_request(GTK_WIDGET(m_window), cfg.min_width, cfg.min_height);
    gtk_window_set_decorated(m_window, !cfg.decorations ? FALSE : TRUE);
    gtk_widget_add_css_class(GTK_WIDGET(m_window), "kiv-main");

    // The frame holds the window's resize borders above everything the overlay shows, the
    // tabs' web views and pop-ups included.
    GtkOverlay* frame = GTK_OVERLAY(gtk_overlay_new());
    gtk_window_set_child(m_window, GTK_WIDGET(frame));
    m_overlay = GTK_OVERLAY(gtk_overlay_new());
    gtk_overlay_set_child(frame, GTK_WIDGET(m_overlay));
    add_resize_edges(m_window, frame);
    gtk_overlay_set_child(m_overlay, GTK_WIDGET(m_view));
    m_registry = std::make_unique<WebviewRegistry>(m_overlay);
    m_registry->add_named(cfg.label, m_view);

    g_signal_connect(m_window, "close-request", G_CALLBACK(on_close_request), this);
    g_signal_connect(m_window, "destroy", G_CALLBACK(on_destroy), this);

    // The drag region moves the window from the press that started it, so remember the
    // last press before the web view takes it.
    m_capture = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(m_capture, GTK_PHASE_CAPTURE);
    g_signal_connect(m_capture, "event", G_CALLBACK(on_capture_event), this);
    gtk_widget_add_controller(GTK_WIDGET(m_window), m_capture);
}

MainWindow::~MainWindow() {
    // A window that outlives this object (the program ends without closing it) must not call
    // back into it; a destroyed one has dropped its handlers already.
    if (!m_gone) {
        g_signal_handlers_disconnect_by_data(m_window, this);
        g_signal_handlers_disconnect_by_data(m_capture, this);
    }
    g_clear_pointer(&m_last_press, gdk_event_unref);
}

gboolean MainWindow::on_close_request(GtkWindow*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    self->end_page_processes();
    self->m_on_event(WindowEvent::CloseRequested);
    return FALSE;
}

// The pages' web processes end before the window does. Left to end on their own, one that is
// still starting when the program goes finds its accessibility bus closed under it (the bus
// proxy is the program's) and the engine asserts; a page ending now is no crash, so its
// handlers are told nothing. The interface's own process is left to close in order.
void MainWindow::end_page_processes() {
    if (!m_registry)
        return;
    const guint ended = g_signal_lookup("web-process-terminated", WEBKIT_TYPE_WEB_VIEW);
    for (const auto& label : m_registry->labels()) {
        WebKitWebView* view = m_registry->find(label);
        if (!view || view == m_view)
            continue;
        while (gulong handler = g_signal_handler_find(view, G_SIGNAL_MATCH_ID, ended, 0, nullptr,
                                                      nullptr, nullptr))
            g_signal_handler_disconnect(view, handler);
        webkit_web_view_terminate_web_process(view);
    }
}

void MainWindow::on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (self->m_gone)
        return;
    self->m_gone = true;
    self->m_on_event(WindowEvent::Destroyed);
}

namespace {

constexpr double kDragThreshold = 4;

bool travelled(GdkEvent* press, double x, double y) {
    double px = 0, py = 0;
    gdk_event_get_position(press, &px, &py);
    return std::abs(x - px) + std::abs(y - py) >= kDragThreshold;
}

} // namespace

gboolean MainWindow::on_capture_event(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS:
        g_clear_pointer(&self->m_last_press, gdk_event_unref);
        self->m_last_press = gdk_event_ref(event);
        self->m_button_held = gdk_button_event_get_button(event) == GDK_BUTTON_PRIMARY;
        self->m_drag_armed = false;
        gdk_event_get_position(event, &self->m_pointer_x, &self->m_pointer_y);
        break;
    case GDK_BUTTON_RELEASE:
        self->m_button_held = false;
        self->m_drag_armed = false;
        break;
    case GDK_MOTION_NOTIFY:
        gdk_event_get_position(event, &self->m_pointer_x, &self->m_pointer_y);
        if (self->m_drag_armed && self->m_button_held && self->m_last_press &&
            travelled(self->m_last_press, self->m_pointer_x, self->m_pointer_y))
            self->begin_move();
        break;
    default:
        break;
    }
    return GDK_EVENT_PROPAGATE;
}

void MainWindow::begin_move() {
    m_drag_armed = false;
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(m_window));
    if (!surface || !GDK_IS_TOPLEVEL(surface) || !m_last_press)
        return;
    double x = 0, y = 0;
    gdk_event_get_position(m_last_press, &x, &y);
    gdk_toplevel_begin_move(GDK_TOPLEVEL(surface), gdk_event_get_device(m_last_press),
                            static_cast<int>(gdk_button_event_get_button(m_last_press)), x, y,
                            gdk_event_get_time(m_last_press));
}

std::expected<void, std::string> MainWindow::reachable() const {
    if (m_gone || !m_window)
        return std::unexpected("the window is gone");
    return {};
}

std::expected<void, std::string> MainWindow::minimize() {
    if (auto r = reachable(); !r)
        return r;
    gtk_window_minimize(m_window);
    return {};
}

std::expected<void, std::string> MainWindow::unminimize() {
    if (auto r = reachable(); !r)
        return r;
    gtk_window_unminimize(m_window);
    return {};
}

std::expected<bool, std::string> MainWindow::is_maximized() {
    TRY(reachable());
    return gtk_window_is_maximized(m_window) != FALSE;
}

std::expected<void, std::string> MainWindow::maximize() {
    if (auto r = reachable(); !r)
        return r;
    gtk_window_maximize(m_window);
    return {};
}

std::expected<void, std::string> MainWindow::unmaximize() {
    if (auto r = reachable(); !r)
        return r;
    gtk_window_unmaximize(m_window);
    return {};
}

std::expected<void, std::string> MainWindow::close() {
    if (auto r = reachable(); !r)
        return r;
    gtk_window_close(m_window);
    return {};
}

std::expected<void, std::string> MainWindow::set_focus() {
    if (auto r = reachable(); !r)
        return r;
    gtk_window_present(m_window);
    if (m_registry)
        m_registry->cancel_focus_request();
    gtk_widget_grab_focus(GTK_WIDGET(m_view));
    return {};
}

std::expected<void, std::string> MainWindow::start_dragging() {
    if (auto r = reachable(); !r)
        return r;
    if (!m_last_press)
        return std::unexpected("no pointer press to drag from");
    // The interface asks on the press; the move itself starts once the pointer travels
    // while the button is still down, so a click or a double click never grabs the window.
    if (!m_button_held)
        return {};
    if (travelled(m_last_press, m_pointer_x, m_pointer_y))
        begin_move();
    else
        m_drag_armed = true;
    return {};
}

} // namespace kiv::shell
