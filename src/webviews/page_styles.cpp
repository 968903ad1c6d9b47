#include "webviews/page_styles.hpp"

#include <array>

namespace kiv::webviews {

namespace {

// The fourteen ad-network host fragments are matched as plain substrings of a frame's src.
// doubleclick.net, googlesyndication.com and adnxs.com are whole hosts of the navigation
// block list; the next nine are parts of hosts of that list; the last two, adriver and
// betweendigital, name networks the block list lacks.
constexpr std::array<std::string_view, 56> kAdSelectors = {
    // Ad-serving slots and frames.
    "ins.adsbygoogle",
    "[id^=google_ads_iframe]",
    "[id^=div-gpt-ad]",
    "[id^=aswift_]",
    "iframe[id^=google_ads]",
    "iframe[src*='doubleclick.net']",
    "iframe[src*='googlesyndication.com']",
    "iframe[src*='/ads/']",
    // Ad-network frames.
    "iframe[src*='adnxs.com']",
    "iframe[src*='amazon-adsystem']",
    "iframe[src*='criteo']",
    "iframe[src*='pubmatic']",
    "iframe[src*='rubiconproject']",
    "iframe[src*='openx']",
    "iframe[src*='adform']",
    "iframe[src*='smartadserver']",
    "iframe[src*='taboola']",
    "iframe[src*='outbrain']",
    "iframe[src*='adriver']",
    "iframe[src*='betweendigital']",
    // Recommendation widgets.
    ".taboola-container",
    ".trc_related_container",
    ".OB-REACT-WRAPPER",
    ".OUTBRAIN",
    "[data-widget_id^=taboola]",
    "[id^=taboola-]",
    "[class*='taboola']",
    // Generic ad slots: an id or class that begins with, ends with or is an ad word.
    "[id^=ad-]",
    "[id^=ads-]",
    "[id^=ad_]",
    "[id^=banner-ad]",
    "[id$=-ad]",
    "[id$=_ad]",
    "[class^='ad-']",
    "[class^='ads-']",
    "[class*=' ad-']",
    "[class*='advert']",
    ".ad-banner",
    ".ad-container",
    ".ad-wrapper",
    ".ad-slot",
    ".ad-unit",
    ".adsbox",
    ".sponsored",
    ".sponsor-label",
    "[data-ad]",
    "[data-ad-slot]",
    "[aria-label='Реклама']",
    // YouTube's ad slots: companion, masthead, overlay.
    "ytd-display-ad-renderer",
    "ytd-promoted-video-renderer",
    "ytd-ad-slot-renderer",
    "ytd-in-feed-ad-layout-renderer",
    "#masthead-ad",
    ".ytp-ad-overlay-container",
    ".ytp-ad-message-container",
    "ytd-banner-promo-renderer",
};

constexpr std::string_view kHidden =
    "{display:none!important;visibility:hidden!important;height:0!important}";

// A grey thumb: the glass look keeps a dark-text page's own light background (and the light
// theme's glass tab stands on a light colour), where a white one would be white on white.
constexpr std::string_view kScrollbars =
    "::-webkit-scrollbar{width:10px;height:10px}"
    "::-webkit-scrollbar-track{background:transparent}"
    "::-webkit-scrollbar-thumb{background:rgba(128,128,128,0.5);border-radius:8px;"
    "border:2px solid transparent;background-clip:content-box}"
    "::-webkit-scrollbar-thumb:hover{background:rgba(128,128,128,0.7);background-clip:content-"
    "box}"
    "::-webkit-scrollbar-corner{background:transparent}";

// Important throughout: a user sheet's plain declarations would lose to any of the page's.
// The opacity is left to the cover's own inline style, which the script sets to fade it.
constexpr std::string_view kLoadingCover =
    "#kiv-loading{position:fixed!important;inset:0!important;z-index:2147483647!important;"
    "display:flex!important;align-items:center!important;justify-content:center!important;"
    "background:#141210!important;transition:opacity .25s!important;"
    "pointer-events:none!important}"
    "#kiv-loading>div{width:38px!important;height:38px!important;border-radius:50%!important;"
    "border:3px solid rgba(255,255,255,.14)!important;border-top-color:#c9a227!important;"
    "animation:kivspin .7s linear infinite!important}"
    "@keyframes kivspin{to{transform:rotate(360deg)}}";

} // namespace

std::span<const std::string_view> adblock_selectors() {
    return kAdSelectors;
}

bool adblock_selector_indexed(std::string_view selector) {
    return !selector.starts_with('[');
}

std::string adblock_pattern_selectors() {
    std::string list;
    for (auto selector : kAdSelectors) {
        if (adblock_selector_indexed(selector))
            continue;
        if (!list.empty())
            list += ',';
        list += selector;
    }
    return list;
}

std::string adblock_style_sheet() {
    std::string sheet;
    for (auto selector : kAdSelectors) {
        if (!adblock_selector_indexed(selector))
            continue;
        sheet += selector;
        sheet += ',';
    }
    sheet += '[';
    sheet += adblock_mark;
    sheet += ']';
    sheet += kHidden;
    return sheet;
}

std::string_view scrollbar_style_sheet() {
    return kScrollbars;
}

std::string_view loading_cover_style_sheet() {
    return kLoadingCover;
}

} // namespace kiv::webviews
