#include "webviews/navigation_filter.hpp"

#include "webviews/ad_hosts.hpp"

namespace kiv::webviews {

namespace {

bool ad_checked_scheme(std::string_view s) {
    return s == "http" || s == "https" || s == "about" || s == "blob";
}

} // namespace

NavigationVerdict decide_navigation(const url::Url& url, bool adblock) {
    using Kind = NavigationVerdict::Kind;
    // kiv-cmd:// stands among the refused schemes too: the browser's commands come from the
    // user's keys alone, never from where a page navigates.
    if (!ad_checked_scheme(url.scheme))
        return {Kind::Cancel, "[kiv] blocked navigation (scheme): " + url.href()};
    if (!adblock || !url.host || url.host->empty())
        return {};
    if (match_ad_host(*url.host))
        return {Kind::Cancel, "[kiv] blocked navigation (ad host): " + *url.host};
    return {};
}

std::string unparsable_navigation_line(std::string_view address) {
    return "[kiv] blocked navigation (scheme): " + std::string(address);
}

} // namespace kiv::webviews
