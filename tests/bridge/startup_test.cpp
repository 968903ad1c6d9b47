/*
 * Checks the rule that picks a start URL from the program's arguments, the slot that hands that
 * URL out once, and the folder the VPN profile lives in under the per-user data folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "bridge/startup.hpp"
#include "bridge/tunnel.hpp"

using kiv::bridge::startup_url_rule;

TEST(StartupUrl, FirstArgumentWithTheWebPrefixWholeAsItStands) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {{"/opt/kiv"}, std::nullopt},
        {{"/opt/kiv", "ftp://x/", "http://a/", "https://b/"}, "http://a/"},
        {{"/opt/kiv", "HTTP://a/", "Https://b/"}, std::nullopt},
        {{"/opt/kiv", "https:/one-slash"}, std::nullopt},
        {{"/opt/kiv", "http://"}, "http://"},
        {{"/opt/kiv", "https://"}, "https://"},
        {{"/opt/kiv", " http://lead"}, std::nullopt},
        {{"/opt/kiv", "http://a b/%zz\t"}, "http://a b/%zz\t"},
        {{"http://the-program-path"}, "http://the-program-path"},
        {{"/opt/kiv", "--flag", "https://x/?q=1#f"}, "https://x/?q=1#f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(startup_url_rule(c.args), c.url);
    }
}

TEST(StartupUrl, SlotIsTakenOnce) {
    kiv::bridge::store_startup_url("https://example.test/");
    EXPECT_EQ(kiv::bridge::take_startup_url_value(), "https://example.test/");
    EXPECT_EQ(kiv::bridge::take_startup_url_value(), std::nullopt);
    // Storing nothing leaves the slot empty, so the take after it also answers nothing.
    kiv::bridge::store_startup_url(std::nullopt);
    EXPECT_EQ(kiv::bridge::take_startup_url_value(), std::nullopt);
}

TEST(VpnProfileDir, UnderThePerUserDataFolder) {
    // The trailing slash in the variable does not double in the joined path that is expected
    // below.
    setenv("XDG_DATA_HOME", "/tmp/kiv-data/", 1);
    auto dir = kiv::bridge::vpn_profile_dir();
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->string(), "/tmp/kiv-data/Kiv/vpn-profile");
}
