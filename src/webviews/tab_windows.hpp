#pragma once

#include <webkit/webkit.h>

#include <string>

#include "shell/gref.hpp"

namespace kiv::shell {
class Shell;
}

namespace kiv::webviews {

// The switches a tab web view is built with; a view is never changed in place.
struct TabSwitches {
    bool glass = false;
    bool adblock = false;
    bool proxy = false;
    bool operator==(const TabSwitches&) const = default;
};

// What a browser owes a tab's pages besides loading them, all reported to the interface:
// - a new-window request (target=_blank, a named target, window.open) made from a click
//   becomes kiv-new-window for a tab of its own; without a user gesture it is refused. The
//   engine's related web view, which keeps window.opener and the window's name, waits for
//   the interface's webview_create of that tab (adopt_opened_view);
// - a web process that ends under the page becomes kiv-page-crash;
// - an address change within the document (pushState, replaceState, a fragment) becomes
//   kiv-page-address, since no load reports it.
// Call on the main thread, before the first load.
void install_tab_window_handlers(shell::Shell& shell, WebKitWebView* view, std::string label,
                                 TabSwitches switches);

// Names a tab whose window handlers were installed with an empty label (one made before the
// interface asked for it); until then they report nothing and open no windows.
void name_tab_windows(WebKitWebView* view, std::string label);

// The web view a page opened for the tab `label`, handed over once. Nothing when there is
// none, or when it was built for other switches than the interface now wants (it is dropped:
// its pages run its opener's scripts and session).
shell::GRef<WebKitWebView> adopt_opened_view(const std::string& label, const TabSwitches& wanted);

// Lets a tab web view that has left the window close its page in its own time, and ends its
// web process when the page doesn't answer (a busy loop would otherwise outlive the tab).
void close_tab_view(shell::GRef<WebKitWebView> view);

} // namespace kiv::webviews
