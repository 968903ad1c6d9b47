#pragma once

#include <webkit/webkit.h>

#include <string>

namespace kiv::shell {
class AppHandle;
}

namespace kiv::webviews {

// The handlers of one tab web view: `tab_on_page_load` (load-changed) and
// `tab_navigation_filter` (decide-policy, where responses the engine can't show become
// downloads), which holds the tab's label and the application handle, and the top frame's key
// reports that vouch for its key-bridge navigations. They live as long as the web view. Call on the
// main thread, before the first load.
void install_tab_handlers(shell::AppHandle& app, WebKitWebView* view,
                          WebKitUserContentManager* content, std::string label);

// The script world and message handler through which a tab's top frame reports keys;
// install_tab_handlers listens on them, the content manager must carry them.
void add_key_report_script(WebKitUserContentManager* content);

} // namespace kiv::webviews
