#pragma once

#include <webkit/webkit.h>

#include <string>

#include "shell/gref.hpp"
#include "url/url.hpp"
#include "webviews/tab_args.hpp"

namespace kiv::shell {
class Shell;
}

namespace kiv::webviews {

// The start-up URL's tab, made natively as the window opens, so that the page's web process
// starts and the page loads while the interface is still loading. It is made as the interface
// makes a page's tab by default (glass, ad blocking, no tunnel) and waits, unplaced and
// unnamed, for the interface's first webview_create of that address, which takes it over;
// a create of that address with other switches, or none within a while, lets it go.
// Addresses the navigation filter would cancel are left to the interface. Main thread only.
void prepare_startup_tab(shell::Shell& shell, const std::string& address);

// The prepared tab when args ask for what it was made as (the caller places and names it),
// else nothing.
shell::GRef<WebKitWebView> claim_startup_tab(const WebviewCreateArgs& args, const url::Url& url);

// Gives the claimed tab the interface's label and tells the interface where its page stands.
void name_startup_tab(WebKitWebView* view, const std::string& label);

} // namespace kiv::webviews
