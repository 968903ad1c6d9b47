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
    const std::string& scheme = url.scheme;
    if (scheme == "kiv-cmd")
        return {Kind::Bridge, {}, url.host.value_or(std::string())};
    if (!ad_checked_scheme(scheme))
        return {Kind::Cancel, "[kiv] blocked navigation (scheme): " + url.href(), {}};
    if (!adblock || !url.host || url.host->empty())
        return {};
    if (match_ad_host(*url.host))
        return {Kind::Cancel, "[kiv] blocked navigation (ad host): " + *url.host, {}};
    return {};
}

std::string unparsable_navigation_line(std::string_view address) {
    return "[kiv] blocked navigation (scheme): " + std::string(address);
}

std::string cmd_bridge_line(std::string_view cmd, std::string_view label) {
    std::string line = "[kiv] cmd bridge: ";
    line.append(cmd).append(" (from ").append(label).append(")");
    return line;
}

} // namespace kiv::webviews
