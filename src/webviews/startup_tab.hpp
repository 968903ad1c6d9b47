#pragma once

#include <string>

namespace kiv::webviews {

class TabViews;

// The start-up URL's tab, made natively as the window opens, so that the page's web process
// starts and the page loads while the interface is still loading. It is made as the interface
// makes a page's tab by default (glass, ad blocking, no tunnel) and waits, unplaced and
// unnamed, among the pending views for the interface's first webview_create of that address,
// which takes it over; a create of that address with other switches, or none within a while,
// lets it go. Addresses the navigation filter would cancel are left to the interface. Main
// thread only.
void prepare_startup_tab(TabViews& tabs, const std::string& address);

} // namespace kiv::webviews
