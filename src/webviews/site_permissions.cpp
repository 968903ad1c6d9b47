/*
 * Names permission kinds and derives the site an address belongs to. It also keeps the user's
 * per-site answers in a map keyed by site and kind, which is filled by record and read back by
 * decided.
 */
#include "webviews/site_permissions.hpp"

#include "url/url.hpp"

namespace kiv::webviews {

std::string_view access_name(Access access) {
    switch (access) {
    case Access::Location:
        return "location";
    case Access::Notifications:
        return "notifications";
    case Access::Camera:
        return "camera";
    case Access::Microphone:
        return "microphone";
    }
    return "";
}

std::optional<std::string> site_of(std::string_view address) {
    auto url = url::parse(address);
    // Addresses that fail to parse, use a scheme other than http or https, or have no host or an
    // empty one all give no site.
    if (!url || (url->scheme != "http" && url->scheme != "https") || !url->host ||
        url->host->empty())
        return std::nullopt;
    std::string site = url->scheme + "://" + *url->host;
    // The parser drops a port that is the scheme's own.
    if (url->port)
        site += ":" + std::to_string(*url->port);
    return site;
}

std::optional<bool> SitePermissions::decided(const std::string& site,
                                             const std::vector<Access>& asked) const {
    if (asked.empty())
        return std::nullopt;
    // Any recorded block returns false at once, even while other kinds are unanswered. With the
    // camera allowed and the microphone unrecorded, the result is nothing.
    bool all_allowed = true;
    for (Access access : asked) {
        auto it = m_answers.find({site, access});
        if (it == m_answers.end())
            all_allowed = false;
        else if (!it->second)
            return false;
    }
    if (all_allowed)
        return true;
    return std::nullopt;
}

void SitePermissions::record(const std::string& site, const std::vector<Access>& asked,
                             bool allow) {
    // A new answer overwrites the earlier one for each kind asked.
    for (Access access : asked)
        m_answers[{site, access}] = allow;
}

} // namespace kiv::webviews
