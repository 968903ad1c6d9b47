#pragma once

#include <span>
#include <string>
#include <string_view>

// Style sheets that a tab's content manager gives its top frame as the user's own. Unlike the
// style elements a page script could add, they are not subject to the page's content security
// policy, and their important declarations win over everything the page says.
namespace kiv::webviews {

// The ad-hiding selectors (ad-blocking tabs), in their order.
std::span<const std::string_view> adblock_selectors();
// Whether the style engine can file a selector under a tag, class or id of its own: one that
// begins with an attribute test would be tried against every element at every change of style.
bool adblock_selector_indexed(std::string_view selector);
// The attribute that the ad-blocking script gives every element matching an ad-hiding selector
// the engine can't index (adblock_pattern_selectors), for the style sheet to hide it.
inline constexpr std::string_view adblock_mark = "data-kiv-ad";
// The ad-hiding selectors the engine can't index, in their order, joined by commas: the
// ad-blocking script matches them itself, once on the parsed page and then on what changes.
std::string adblock_pattern_selectors();
// The indexed ad-hiding selectors and the mark's, joined by commas, followed by one rule body
// that hides them.
std::string adblock_style_sheet();

// Thin scrollbars over the window's backdrop (glass tabs).
std::string_view scrollbar_style_sheet();

// The loading cover of loading_overlay_script, by its id "kiv-loading": a dark layer over the
// whole viewport with a turning ring, that lets every click and scroll through and fades when
// the script sets its opacity; and the ring's `kivspin` keyframes.
std::string_view loading_cover_style_sheet();

} // namespace kiv::webviews
