#pragma once

#include <webkit/webkit.h>

namespace kiv::webviews {

// Gives a tab's top frame its style sheets (page_styles.hpp): the loading cover's always, the
// scrollbars' for glass tabs, ad hiding for ad-blocking tabs. They hold for every document the
// tab shows, like the document-start script they go with.
void add_tab_style_sheets(WebKitUserContentManager* content, bool glass, bool adblock);

} // namespace kiv::webviews
