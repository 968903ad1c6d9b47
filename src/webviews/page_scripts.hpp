#pragma once

#include <string_view>

// The in-page behaviour of every tab web view, each a self-contained script from
// src/webviews/scripts/ that a tab runs at the start of every document of its top frame.
// Each text is a line feed, one immediately called function whose whole body is a try with
// a catch that ignores every error, and a line feed; nothing in them is filled in at run time.
namespace kiv::webviews {

// A dark cover with a spinner until the page shows (top frame only; removed by itself).
extern const std::string_view loading_overlay_script;
// Hides the banner that the Google Translate web element adds to a translated page.
extern const std::string_view translate_banner_script;
// Repaints the page translucent so that the window's backdrop shows through (glass tabs).
extern const std::string_view glass_script;
// Hides ad elements and skips video ads (ad-blocking tabs).
extern const std::string_view adblock_script;

} // namespace kiv::webviews
