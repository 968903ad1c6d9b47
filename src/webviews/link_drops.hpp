#pragma once

#include <webkit/webkit.h>

namespace kiv::shell {
class AppHandle;
}

namespace kiv::webviews {

// Links dragged from a page onto the interface's view. The engine finishes a drop on a web view
// with every action the drag offers, which the toolkit refuses (a critical, and a drag that
// never ends), and a page's link drag offers copy, move and link. So such a drop is the
// program's: a link's web address goes to the interface as kiv-link-drop (url, x, y in the
// view's pixels), which uses it where it fell (the address field, the sidebar), and the drop
// is finished as a copy; a drop of anything else is refused. Drops that offer one action (the
// interface's own drags of tabs) stay the engine's.
void install_interface_link_drops(shell::AppHandle& app, WebKitWebView* view);

} // namespace kiv::webviews
