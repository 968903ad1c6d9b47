/*
 * Checks the content-blocker rule text built from the ad host list. Each host becomes one block
 * rule, in list order, whose URL filter is a regular expression with the host's metacharacters
 * escaped. The expression is anchored at an http or https scheme, allows any subdomain prefix and
 * an optional trailing dot, and ends at a port colon or path slash. The identifier is derived from
 * the rule text alone.
 */
#include "webviews/ad_filter_rules.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "webviews/ad_hosts.hpp"

namespace {

using namespace kiv::webviews;

TEST(AdFilterRules, OneBlockRulePerListedHost) {
    // Rule i is compared with ad_hosts[i], so any reordering or dropped host fails here.
    auto rules = nlohmann::json::parse(ad_filter_rules(ad_hosts));
    ASSERT_TRUE(rules.is_array());
    ASSERT_EQ(rules.size(), ad_hosts.size());
    for (std::size_t i = 0; i < ad_hosts.size(); ++i) {
        EXPECT_EQ(rules[i]["action"], nlohmann::json({{"type", "block"}}));
        EXPECT_EQ(rules[i]["trigger"],
                  nlohmann::json({{"url-filter", ad_filter_pattern(ad_hosts[i])}}));
    }
}

TEST(AdFilterRules, PatternEscapesTheHost) {
    EXPECT_EQ(ad_filter_pattern("doubleclick.net"),
              R"(^https?://([^/]*\.)?doubleclick\.net\.?[:/])");
    // Every regex metacharacter gets one backslash in front, and a backslash in the host becomes
    // two.
    EXPECT_EQ(ad_filter_pattern("a+b(c)[d]{e}|f^g$h*i?j\\k"),
              R"(^https?://([^/]*\.)?a\+b\(c\)\[d\]\{e\}\|f\^g\$h\*i\?j\\k\.?[:/])");
    // The text the engine reads: JSON keeps every backslash.
    EXPECT_NE(ad_filter_rules(std::array<std::string_view, 1>{"ad.mail.ru"})
                  .find(R"(\\.)?ad\\.mail\\.ru\\.?[:/])"),
              std::string::npos);
}

// The engine's pattern language is a subset of ECMAScript's; the addresses it is matched
// against are lowered and always carry a path.
TEST(AdFilterRules, PatternMatchesTheHostAndItsSubdomainsOnly) {
    struct Case {
        const char* address;
        bool blocked;
    };
    // The prefix group ([^/]*\.)? cannot cross a slash, so the host name in a path or query never
    // matches, while "user@ads." still fits inside it.
    const Case cases[] = {
        {"http://doubleclick.net/", true},
        {"https://ads.doubleclick.net/pixel.gif?x=1", true},
        {"https://a.b.c.doubleclick.net:8443/x", true},
        {"http://doubleclick.net./x", true},
        {"https://user@ads.doubleclick.net/x", true},
        {"https://notdoubleclick.net/x", false},
        {"https://doubleclick.net.example.com/x", false},
        {"https://doubleclickxnet/x", false},
        {"https://example.com/doubleclick.net/x", false},
        {"https://example.com/?u=https://doubleclick.net/", false},
        {"ftp://doubleclick.net/x", false},
    };
    // match_continuous ties the match to the first character, as the engine's own use of the
    // leading ^ does.
    std::regex pattern(ad_filter_pattern("doubleclick.net"), std::regex::ECMAScript);
    for (const Case& c : cases)
        EXPECT_EQ(std::regex_search(c.address, pattern, std::regex_constants::match_continuous),
                  c.blocked)
            << c.address;
}

TEST(AdFilterRules, IdentifierFollowsTheRules) {
    std::string rules = ad_filter_rules(ad_hosts);
    std::string id = ad_filter_identifier(rules);
    // The same rule text must always give the same identifier.
    EXPECT_EQ(id, ad_filter_identifier(rules));
    EXPECT_TRUE(is_ad_filter_identifier(id));
    EXPECT_EQ(id.size(), std::string("ad-hosts-").size() + 16);
    std::set<std::string> ids{id};
    // The lists checked are every prefix of ad_hosts, from the empty one up to all but the last
    // host. Together with the full list that makes size + 1 rule texts, and each must give a
    // different identifier.
    for (std::size_t n = 0; n < ad_hosts.size(); ++n)
        ids.insert(ad_filter_identifier(
            ad_filter_rules(std::span<const std::string_view>(ad_hosts).first(n))));
    EXPECT_EQ(ids.size(), ad_hosts.size() + 1);
    // Text without the identifier's prefix and shape must be rejected.
    EXPECT_FALSE(is_ad_filter_identifier("other-rules"));
}

} // namespace
