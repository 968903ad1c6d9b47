/*
 * Builds user-level style sheets that apply to the top frame only, and adds them to a tab's
 * content manager. The loading-cover sheet is always added, the scrollbar sheet only for glass
 * tabs, and the ad-hiding sheet only when ad blocking is on.
 */
#include "webviews/tab_style_sheets.hpp"

#include <string>

#include "webviews/page_styles.hpp"

namespace kiv::webviews {

namespace {

void add_sheet(WebKitUserContentManager* content, const std::string& text) {
    WebKitUserStyleSheet* sheet =
        webkit_user_style_sheet_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                    WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    // The manager holds its own reference once the sheet is added, so dropping ours here leaves
    // the sheet owned by the manager alone.
    webkit_user_style_sheet_unref(sheet);
}

} // namespace

void add_tab_style_sheets(WebKitUserContentManager* content, bool glass, bool adblock) {
    add_sheet(content, std::string(loading_cover_style_sheet()));
    if (glass)
        add_sheet(content, std::string(scrollbar_style_sheet()));
    if (adblock)
        add_sheet(content, adblock_style_sheet());
}

} // namespace kiv::webviews
