#include "webviews/ad_hosts.hpp"

namespace kiv::webviews {

const std::array<std::string_view, 31> ad_hosts = {
    // ad servers and exchanges
    "doubleclick.net",
    "googlesyndication.com",
    "googleadservices.com",
    "adnxs.com",
    "amazon-adsystem.com",
    "criteo.com",
    "pubmatic.com",
    "rubiconproject.com",
    "openx.net",
    "adform.net",
    "smartadserver.com",
    "adsrvr.org",
    "casalemedia.com",
    "advertising.com",
    "bidswitch.net",
    "media.net",
    "yieldmo.com",
    "adroll.com",
    // native advertising
    "taboola.com",
    "outbrain.com",
    "revcontent.com",
    "mgid.com",
    // pop-under networks
    "popads.net",
    "propellerads.com",
    "exoclick.com",
    // audience measurement
    "scorecardresearch.com",
    "quantserve.com",
    "moatads.com",
    // ad-serving hosts of larger companies
    "ads.yahoo.com",
    "an.yandex.ru",
    "ad.mail.ru",
};

std::optional<std::string_view> match_ad_host(std::string_view host) {
    // "doubleclick.net." names the same host as "doubleclick.net" in DNS.
    if (host.ends_with('.'))
        host.remove_suffix(1);
    for (std::string_view entry : ad_hosts) {
        if (host == entry)
            return entry;
        if (host.size() > entry.size() && host.ends_with(entry) &&
            host[host.size() - entry.size() - 1] == '.')
            return entry;
    }
    return std::nullopt;
}

} // namespace kiv::webviews
