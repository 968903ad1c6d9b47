#include "shell/webview_registry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kiv::shell {

WebviewRegistry::WebviewRegistry(GtkOverlay* overlay) : m_overlay(overlay) {
    m_position_handler =
        g_signal_connect(overlay, "get-child-position", G_CALLBACK(on_child_position), this);
    // The window, and the overlay with it, may go before the registry does (at the
    // application's shutdown); the pointer is cleared then, and nothing is left to undo.
    g_object_add_weak_pointer(G_OBJECT(overlay), reinterpret_cast<gpointer*>(&m_overlay));
}

WebviewRegistry::~WebviewRegistry() {
    if (!m_overlay)
        return;
    g_object_remove_weak_pointer(G_OBJECT(m_overlay), reinterpret_cast<gpointer*>(&m_overlay));
    if (m_position_handler)
        g_signal_handler_disconnect(m_overlay, m_position_handler);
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
    if (e.child)
        gtk_overlay_remove_overlay(m_overlay, GTK_WIDGET(e.view));
    return true;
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
    if (outside && gtk_widget_has_focus(w)) {
        if (auto* root = gtk_widget_get_root(w))
            gtk_root_set_focus(root, nullptr);
    }
    gtk_widget_set_visible(w, !outside);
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
