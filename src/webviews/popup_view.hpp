#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <string_view>

namespace kiv::webviews {

// Decides one navigation of a pop-up's page from its address text: true lets it proceed.
using PopupNavigationHandler = std::function<bool(std::string_view uri)>;

// A transparent web view for a pop-up page (main thread only). It has an ephemeral session
// and a web context other than the interface's, so its page neither keeps data nor reaches
// the command bridge; every navigation of its documents passes through `handler` and it
// never opens a window. The view is floating: whoever adds it to the widget tree owns it.
WebKitWebView* new_popup_view(PopupNavigationHandler handler);

// Loads uri in the view (main thread only).
void load_popup_page(WebKitWebView* view, const std::string& uri);

} // namespace kiv::webviews
