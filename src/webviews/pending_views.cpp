/*
 * Holds tab views that were made before the interface asked for them, until a webview_create
 * claims one or its timeout closes it. keep stores each view with the address it was made for and
 * starts a timeout whose callback finds the view again by pointer and closes it. claim, drop and
 * the timeout all go through take, which cancels the entry's timeout before erasing it, so no
 * timeout outlives its entry. The destructor removes every timeout still pending, so none fires
 * into a destroyed pool.
 */
#include "webviews/pending_views.hpp"

#include <algorithm>

#include "webviews/tab_rules.hpp"

namespace kiv::webviews {

namespace {

// The timeout's data: the pool and the view's pointer. It stores no index or iterator, because
// erasing other entries moves entries within the vector. The timeout's destroy notify deletes it.
struct Expiry {
    PendingViews* pool;
    WebKitWebView* view;
};

} // namespace

PendingViews::~PendingViews() {
    for (auto& e : m_entries)
        g_clear_handle_id(&e.expiry, g_source_remove);
}

void PendingViews::keep(shell::GRef<WebKitWebView> view, std::string address, guint seconds) {
    // The reference e is used only until the timeout is started, before the vector can grow again.
    Entry& e = m_entries.emplace_back(Entry{std::move(view), std::move(address), 0});
    e.expiry = g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, seconds,
        +[](gpointer p) -> gboolean {
            auto* expiry = static_cast<Expiry*>(p);
            auto& entries = expiry->pool->m_entries;
            auto it = std::ranges::find(entries, expiry->view,
                                        [](const Entry& e) { return e.view.get(); });
            if (it != entries.end()) {
                // The source is ending through G_SOURCE_REMOVE, so its id is cleared first;
                // otherwise take would remove a source that is already running.
                it->expiry = 0;
                close_tab_view(expiry->pool->take(it));
            }
            return G_SOURCE_REMOVE;
        },
        new Expiry{this, e.view.get()}, +[](gpointer p) { delete static_cast<Expiry*>(p); });
}

shell::GRef<WebKitWebView> PendingViews::take(Entries::iterator it) {
    g_clear_handle_id(&it->expiry, g_source_remove);
    auto view = std::move(it->view);
    m_entries.erase(it);
    return view;
}

// The first pass looks only at named views and the second only at unnamed ones. A view found in
// the first pass but made with other switches is closed, and the search goes on to the second
// pass.
shell::GRef<WebKitWebView> PendingViews::claim(std::string_view label, std::string_view address,
                                               const TabSwitches& wanted) {
    // A page's window for this very tab first: only it keeps the page's window.opener.
    for (bool named : {true, false}) {
        auto it = std::ranges::find_if(m_entries, [&](const Entry& e) {
            const TabView& tab = *TabView::of(e.view.get());
            return tab.named() == named &&
                   pending_view_fits(tab.label(), e.address, label, address);
        });
        if (it == m_entries.end())
            continue;
        auto view = take(it);
        // Its pages run with the scripts and the session of its own switches.
        if (TabView::of(view.get())->switches() == wanted)
            return view;
        close_tab_view(std::move(view));
    }
    return {};
}

bool PendingViews::waiting(WebKitWebView* view) const {
    return std::ranges::any_of(m_entries, [&](const Entry& e) { return e.view.get() == view; });
}

void PendingViews::drop(WebKitWebView* view) {
    auto it = std::ranges::find(m_entries, view, [](const Entry& e) { return e.view.get(); });
    if (it != m_entries.end())
        close_tab_view(take(it));
}

} // namespace kiv::webviews
