#pragma once

#include <webkit/webkit.h>

#include <string>

namespace kiv::shell {
class AppHandle;
}

namespace kiv::webviews {

// The handlers of one tab web view: `tab_on_page_load` (load-changed),
// `tab_navigation_filter` (decide-policy, where responses the engine can't show become
// downloads) and the key bridge, which takes the browser's shortcut keys before the page sees
// them and sends each as a kiv-cmd event with the tab's label. They live as long as the web
// view. Call on the main thread, before the first load. With an empty label they report nothing
// until name_tab gives them one.
void install_tab_handlers(shell::AppHandle& app, WebKitWebView* view, std::string label);

// Names a tab whose handlers were installed with an empty label (one made before the
// interface asked for it): until then its events went to nobody, so the interface is told
// where its page stands now. Call on the main thread.
void name_tab(WebKitWebView* view, std::string label);

// The interface's own document takes the other shortcuts itself, but the engine drops every
// other Ctrl+Tab and Ctrl+Shift+Tab on their way there (seen); so the interface's view takes
// those two natively, as a tab does, and sends them as kiv-cmd with its own label.
void install_interface_tab_keys(shell::AppHandle& app, WebKitWebView* view, std::string label);

} // namespace kiv::webviews
