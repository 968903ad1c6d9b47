#pragma once

#include <webkit/webkit.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell/gref.hpp"
#include "webviews/tab_view.hpp"

namespace kiv::webviews {

// Tab views made before the interface asked for their tab, each waiting for the
// webview_create that places it: the start-up page's, made as the window opens, and the
// windows pages open, which the interface then takes for tabs of their own. One that nobody
// claims in time, or that is claimed for other switches than it was made with, is closed.
// Main thread only.
class PendingViews {
  public:
    PendingViews() = default;
    ~PendingViews();
    PendingViews(const PendingViews&) = delete;
    PendingViews& operator=(const PendingViews&) = delete;

    // Keeps a tab view (with its object attached) for up to seconds. address: the address it
    // was made for, by which a view without a label is claimed; a named view is claimed by
    // its label.
    void keep(shell::GRef<WebKitWebView> view, std::string address, guint seconds);

    // The view that webview_create of label for address takes over (pending_view_fits): one
    // made for that very tab before one made for that address. When it was made for other
    // switches than wanted, it is closed instead.
    shell::GRef<WebKitWebView> claim(std::string_view label, std::string_view address,
                                     const TabSwitches& wanted);

    bool waiting(WebKitWebView* view) const;

    // Closes view if it is waiting here (its page is of no use any more).
    void drop(WebKitWebView* view);

  private:
    struct Entry {
        shell::GRef<WebKitWebView> view;
        std::string address;
        guint expiry = 0;
    };
    using Entries = std::vector<Entry>;
    shell::GRef<WebKitWebView> take(Entries::iterator it);

    Entries m_entries;
};

} // namespace kiv::webviews
