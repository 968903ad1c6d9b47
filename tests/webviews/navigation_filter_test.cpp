/*
 * Checks the navigation verdict for parsed addresses. about: and blob: pages pass. Other non-web
 * schemes, including the browser's own, are cancelled whether or not ad blocking is on. With
 * blocking on, a host that is a listed ad host or one of its subdomains is cancelled. Each cancel
 * carries a log line naming the scheme or the matched host. Also checks the ad host list itself:
 * its entries are distinct, lower case and never nested under another entry.
 */
#include "webviews/navigation_filter.hpp"

#include <gtest/gtest.h>

#include <set>

#include "webviews/ad_hosts.hpp"

namespace {

using kiv::webviews::decide_navigation;
using Kind = kiv::webviews::NavigationVerdict::Kind;

struct Case {
    const char* address;
    bool adblock;
    Kind kind;
    const char* line; // the log line when cancelled
};

// Scheme lines show the address with its scheme lowered (FILE becomes file). Ad host lines show
// the lowered host with its port dropped and any trailing dot kept. A blob: address is allowed
// even when it embeds an ad host.
TEST(NavigationFilter, DecidesByTheTable) {
    const Case cases[] = {
        {"https://example.com/a?b#c", true, Kind::Allow, ""},
        {"http://example.com/", false, Kind::Allow, ""},
        {"about:blank", true, Kind::Allow, ""},
        {"about:srcdoc", false, Kind::Allow, ""},
        {"blob:https://doubleclick.net/1234", true, Kind::Allow, ""},
        {"data:text/html,hi", true, Kind::Cancel,
         "[kiv] blocked navigation (scheme): data:text/html,hi"},
        {"data:text/html,hi", false, Kind::Cancel,
         "[kiv] blocked navigation (scheme): data:text/html,hi"},
        {"FILE:///etc/passwd", false, Kind::Cancel,
         "[kiv] blocked navigation (scheme): file:///etc/passwd"},
        {"javascript:alert(1)", true, Kind::Cancel,
         "[kiv] blocked navigation (scheme): javascript:alert(1)"},
        {"kiv://newtab", true, Kind::Cancel, "[kiv] blocked navigation (scheme): kiv://newtab"},
        {"kiv-ui://close", true, Kind::Cancel, "[kiv] blocked navigation (scheme): kiv-ui://close"},
        {"kivapp://app/index.html", true, Kind::Cancel,
         "[kiv] blocked navigation (scheme): kivapp://app/index.html"},
        {"kiv-cmx://palette", true, Kind::Cancel,
         "[kiv] blocked navigation (scheme): kiv-cmx://palette"},
        {"ws://example.com/", true, Kind::Cancel,
         "[kiv] blocked navigation (scheme): ws://example.com/"},
        // ad hosts: the entry itself, subdomains at any depth, any spelling the parser lowers
        {"https://doubleclick.net/x", true, Kind::Cancel,
         "[kiv] blocked navigation (ad host): doubleclick.net"},
        {"https://a.b.DoubleClick.NET./x", true, Kind::Cancel,
         "[kiv] blocked navigation (ad host): a.b.doubleclick.net."},
        {"http://static.ads.yahoo.com:8080/", true, Kind::Cancel,
         "[kiv] blocked navigation (ad host): static.ads.yahoo.com"},
        {"https://an.yandex.ru/", true, Kind::Cancel,
         "[kiv] blocked navigation (ad host): an.yandex.ru"},
        {"https://doubleclick.net/x", false, Kind::Allow, ""},
        // letters without the dot before them, or an entry elsewhere in the host
        {"https://notdoubleclick.net/", true, Kind::Allow, ""},
        {"https://doubleclick.net.example.com/", true, Kind::Allow, ""},
        {"https://yandex.ru/", true, Kind::Allow, ""},
        {"https://mail.ru/", true, Kind::Allow, ""},
        // a page can't ask for the browser's commands by navigating, whatever ad blocking holds
        {"kiv-cmd://palette", true, Kind::Cancel,
         "[kiv] blocked navigation (scheme): kiv-cmd://palette"},
        {"KIV-CMD://tab-3/path?q#f", false, Kind::Cancel,
         "[kiv] blocked navigation (scheme): kiv-cmd://tab-3/path?q#f"},
        {"kiv-cmd:palette", true, Kind::Cancel,
         "[kiv] blocked navigation (scheme): kiv-cmd:palette"},
    };
    // Every address must parse first. An allowed verdict must carry an empty log line.
    for (const auto& c : cases) {
        auto url = kiv::url::parse(c.address);
        ASSERT_TRUE(url) << c.address;
        auto v = decide_navigation(*url, c.adblock);
        EXPECT_EQ(v.kind, c.kind) << c.address;
        if (c.kind == Kind::Cancel)
            EXPECT_EQ(v.log_line, c.line) << c.address;
        else
            EXPECT_TRUE(v.log_line.empty()) << c.address;
    }
}

TEST(NavigationFilter, InternationalHostsMatchInTheirAsciiForm) {
    // A non-ASCII host is matched in its punycode form, and that ASCII form is what gets logged.
    auto url = kiv::url::parse("https://ÄDS.an.yandex.ru/");
    ASSERT_TRUE(url);
    auto v = decide_navigation(*url, true);
    EXPECT_EQ(v.kind, Kind::Cancel);
    EXPECT_EQ(v.log_line, "[kiv] blocked navigation (ad host): xn--ds-uia.an.yandex.ru");
}

TEST(AdHosts, AreThirtyOneDistinctLowerCaseNames) {
    std::set<std::string_view> seen;
    int subdomains = 0;
    for (auto host : kiv::webviews::ad_hosts) {
        // A duplicate entry makes insert return false.
        EXPECT_TRUE(seen.insert(host).second) << host;
        EXPECT_FALSE(host.empty());
        EXPECT_NE(host.front(), '.');
        EXPECT_NE(host.back(), '.');
        for (char c : host)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')
                << host;
        // no entry hides behind another: each must be reachable in list order
        for (auto other : kiv::webviews::ad_hosts)
            if (other != host)
                EXPECT_FALSE(host.ends_with("." + std::string(other)))
                    << host << " under " << other;
        // Hosts with two or more dots are the subdomain entries, and there must be exactly three
        // of them.
        if (std::count(host.begin(), host.end(), '.') >= 2)
            ++subdomains;
        // Each entry, looked up by itself, must return itself as the match.
        EXPECT_EQ(kiv::webviews::match_ad_host(host), host);
    }
    EXPECT_EQ(seen.size(), 31u);
    EXPECT_EQ(subdomains, 3);
}

} // namespace
