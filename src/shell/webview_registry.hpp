#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/rect.hpp"

namespace kiv::shell {

// Every web view of the application by label: the interface's own, the tabs and pop-ups
// placed as children above it, and web views shown elsewhere (the translation pop-up).
class WebviewRegistry {
  public:
    explicit WebviewRegistry(GtkOverlay* overlay);
    ~WebviewRegistry();
    WebviewRegistry(const WebviewRegistry&) = delete;
    WebviewRegistry& operator=(const WebviewRegistry&) = delete;

    // A web view that is not placed by us (the interface's, a pop-up window's).
    void add_named(std::string label, WebKitWebView* view);
    // A child web view above the interface at rect; later children lie above earlier ones,
    // except that `top_layer` children (the UI pop-up) stay above every other.
    void add_child(std::string label, WebKitWebView* view, Rect rect, bool top_layer = false);
    bool set_bounds(std::string_view label, Rect rect);
    // Forgets the label at once; a child is taken out of the window.
    bool remove(std::string_view label);
    // Gives a child the keyboard focus, at once when it stands in the window, else as soon as
    // it comes into the window, a child still to be added included (a later request, or the
    // interface taking the focus, cancels that). False for a label that is no child.
    bool focus(std::string_view label);
    void cancel_focus_request() { m_focus_wanted.clear(); }

    WebKitWebView* find(std::string_view label) const;
    bool exists(std::string_view label) const { return find(label) != nullptr; }
    std::vector<std::string> labels() const;
    // Child rectangles as placed (for the test control and diagnostics).
    bool child_rect(std::string_view label, Rect& out) const;

    // Width and height below 1 become 1.
    static Rect normalised(Rect r);

  private:
    struct Entry {
        std::string label;
        WebKitWebView* view; // owned by the widget tree (children) or by its owner (named)
        bool child;
        bool top_layer;
        Rect rect;
    };
    static gboolean on_child_position(GtkOverlay*, GtkWidget* widget, GdkRectangle* alloc,
                                      gpointer self);
    static void on_overlay_gone(gpointer self, GObject* overlay);
    void update_visibility(Entry& e);
    void focus_interface_instead_of(GtkWidget* leaving);
    const Entry* find_entry(std::string_view label) const;
    Entry* find_entry(std::string_view label);

    GtkOverlay* m_overlay; // null once GTK has disposed of it
    gulong m_position_handler = 0;
    std::vector<Entry> m_entries;
    std::string m_focus_wanted;
};

} // namespace kiv::shell
