#include "shell/webview_registry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kiv::shell {

WebviewRegistry::WebviewRegistry(GtkOverlay* overlay) : m_overlay(overlay) {
    m_position_handler =
        g_signal_connect(overlay, "get-child-position", G_CALLBACK(on_child_position), this);
    // The window owns the overlay and GTK disposes of it when the window is destroyed, which at
    // exit is before the registry goes.
    g_object_weak_ref(G_OBJECT(overlay), on_overlay_gone, this);
}

WebviewRegistry::~WebviewRegistry() {
    if (!m_overlay)
        return;
    g_object_weak_unref(G_OBJECT(m_overlay), on_overlay_gone, this);
    g_signal_handler_disconnect(m_overlay, m_position_handler);
}

// A disposed object has dropped its handlers already. Every web view went with it: the
// interface's is its main child, the placed ones are overlay children and the translation
// pop-over hangs from it; their entries would point at freed widgets.
void WebviewRegistry::on_overlay_gone(gpointer data, GObject*) {
    auto* self = static_cast<WebviewRegistry*>(data);
    self->m_overlay = nullptr;
    self->m_entries.clear();
}

Rect WebviewRegistry::normalised(Rect r) {
    auto finite = [](double v, double fallback) {
        return std::isfinite(v) ? v : fallback;
    };
    r.x = finite(r.x, 0);
    r.y = finite(r.y, 0);
    r.width = std::max(1.0, finite(r.width, 1));
    r.height = std::max(1.0, finite(r.height, 1));
    return r;
}

void WebviewRegistry::add_named(std::string label, WebKitWebView* view) {
    m_entries.push_back({std::move(label), view, false, false, {}});
}

void WebviewRegistry::add_child(std::string label, WebKitWebView* view, Rect rect, bool top_layer) {
    if (!m_overlay)
        return;
    Entry e{std::move(label), view, true, top_layer, normalised(rect)};
    GtkWidget* w = GTK_WIDGET(view);
    gtk_overlay_add_overlay(m_overlay, w);
    // GtkOverlay stacks in insertion order; keep the top layer above new tabs.
    for (auto& other : m_entries)
        if (other.child && other.top_layer && !top_layer)
            gtk_widget_insert_before(w, GTK_WIDGET(m_overlay), GTK_WIDGET(other.view));
    m_entries.push_back(std::move(e));
    update_visibility(m_entries.back());
    gtk_widget_queue_allocate(GTK_WIDGET(m_overlay));
}

bool WebviewRegistry::set_bounds(std::string_view label, Rect rect) {
    Entry* e = find_entry(label);
    if (!e || !e->child)
        return false;
    e->rect = normalised(rect);
    update_visibility(*e);
    gtk_widget_queue_allocate(GTK_WIDGET(m_overlay));
    return true;
}

bool WebviewRegistry::remove(std::string_view label) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry& e) { return e.label == label; });
    if (it == m_entries.end())
        return false;
    Entry e = std::move(*it);
    m_entries.erase(it);
    if (m_focus_wanted == e.label)
        m_focus_wanted.clear();
    if (e.child && m_overlay) {
        focus_interface_instead_of(GTK_WIDGET(e.view));
        gtk_overlay_remove_overlay(m_overlay, GTK_WIDGET(e.view));
    }
    return true;
}

bool WebviewRegistry::focus(std::string_view label) {
    Entry* e = find_entry(label);
    if (e && !e->child)
        return false;
    m_focus_wanted.clear();
    if (e && gtk_widget_get_visible(GTK_WIDGET(e->view)))
        gtk_widget_grab_focus(GTK_WIDGET(e->view));
    else
        m_focus_wanted = label;
    return true;
}

// A view that leaves the window while it holds the keyboard focus would take the focus with
// it, and typed keys would reach nothing: the interface takes it instead.
void WebviewRegistry::focus_interface_instead_of(GtkWidget* leaving) {
    if (!m_overlay || !gtk_widget_is_focus(leaving))
        return;
    if (GtkWidget* interface_view = gtk_overlay_get_child(m_overlay))
        gtk_widget_grab_focus(interface_view);
    if (gtk_widget_is_focus(leaving)) {
        if (auto* root = gtk_widget_get_root(leaving))
            gtk_root_set_focus(root, nullptr);
    }
}

WebKitWebView* WebviewRegistry::find(std::string_view label) const {
    const Entry* e = find_entry(label);
    return e ? e->view : nullptr;
}

std::vector<std::string> WebviewRegistry::labels() const {
    std::vector<std::string> out;
    for (auto& e : m_entries)
        out.push_back(e.label);
    return out;
}

bool WebviewRegistry::child_rect(std::string_view label, Rect& out) const {
    const Entry* e = find_entry(label);
    if (!e || !e->child)
        return false;
    out = e->rect;
    return true;
}

const WebviewRegistry::Entry* WebviewRegistry::find_entry(std::string_view label) const {
    for (auto& e : m_entries)
        if (e.label == label)
            return &e;
    return nullptr;
}

WebviewRegistry::Entry* WebviewRegistry::find_entry(std::string_view label) {
    for (auto& e : m_entries)
        if (e.label == label)
            return &e;
    return nullptr;
}

// A view parked wholly outside the window still draws, counts as visible to its page and
// keeps the keyboard focus; hiding it natively stops all three without a reload.
void WebviewRegistry::update_visibility(Entry& e) {
    GtkWidget* w = GTK_WIDGET(e.view);
    const Rect& r = e.rect;
    constexpr double kFar = 50000; // beyond any window: the interface parks views at -100000
    bool outside = r.x + r.width <= -kFar || r.y + r.height <= -kFar || r.x >= kFar ||
                   r.y >= kFar || r.x + r.width <= 0 || r.y + r.height <= 0;
    if (!outside) {
        int ww = gtk_widget_get_width(GTK_WIDGET(m_overlay));
        int wh = gtk_widget_get_height(GTK_WIDGET(m_overlay));
        if (ww > 0 && wh > 0 && (r.x >= ww || r.y >= wh))
            outside = true;
    }
    if (outside)
        focus_interface_instead_of(w);
    gtk_widget_set_visible(w, !outside);
    if (!outside && m_focus_wanted == e.label) {
        m_focus_wanted.clear();
        gtk_widget_grab_focus(w);
    }
}

gboolean WebviewRegistry::on_child_position(GtkOverlay*, GtkWidget* widget, GdkRectangle* alloc,
                                            gpointer data) {
    auto* self = static_cast<WebviewRegistry*>(data);
    for (auto& e : self->m_entries) {
        if (!e.child || GTK_WIDGET(e.view) != widget)
            continue;
        auto clamp = [](double v) {
            constexpr double lim = std::numeric_limits<int>::max() / 4;
            return static_cast<int>(std::lround(std::clamp(v, -lim, lim)));
        };
        alloc->x = clamp(e.rect.x);
        alloc->y = clamp(e.rect.y);
        alloc->width = std::max(1, clamp(e.rect.width));
        alloc->height = std::max(1, clamp(e.rect.height));
        return TRUE;
    }
    return FALSE;
}

} // namespace kiv::shell
