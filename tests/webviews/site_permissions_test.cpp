/*
 * Tests site_of, which reduces an address to its scheme, lower-cased host and any non-default
 * port. Also tests SitePermissions, which stores an allow or deny answer per site for each kind of
 * access and answers later requests from what it has recorded.
 */
#include "webviews/site_permissions.hpp"

#include <gtest/gtest.h>

namespace {

using kiv::webviews::Access;
using kiv::webviews::site_of;
using kiv::webviews::SitePermissions;

// User info, path, query and fragment are dropped, and the default port 443 is removed. File,
// data, about and unparsable addresses have no site.
TEST(SitePermissions, TheSiteOfAnAddress) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"https://Example.COM/call?x=1#y", "https://example.com"},
        {"https://example.com:443/", "https://example.com"},
        {"http://127.0.0.1:8080/page", "http://127.0.0.1:8080"},
        {"https://user:pw@meet.example.org/room", "https://meet.example.org"},
        {"http://[::1]:9/", "http://[::1]:9"},
        {"file:///etc/passwd", std::nullopt},
        {"data:text/html,hi", std::nullopt},
        {"about:blank", std::nullopt},
        {"not a url", std::nullopt},
    };
    for (const auto& [address, site] : cases)
        EXPECT_EQ(site_of(address), site) << address;
}

// decided gives a value only when every thing asked has a recorded answer for that site. If all
// are answered, it returns false when any of them is denied and true otherwise. An empty request
// has no answer. Answers for one site never apply to another.
TEST(SitePermissions, AnswersHoldPerSiteAndPerThingAsked) {
    SitePermissions answers;
    const std::string call = "https://meet.example.org";
    const std::string other = "https://other.example.org";
    EXPECT_EQ(answers.decided(call, {Access::Camera, Access::Microphone}), std::nullopt);

    answers.record(call, {Access::Camera, Access::Microphone}, true);
    EXPECT_EQ(answers.decided(call, {Access::Camera}), true);
    EXPECT_EQ(answers.decided(call, {Access::Microphone, Access::Camera}), true);
    // Allowing the camera says nothing about the site's location, nor about another site.
    EXPECT_EQ(answers.decided(call, {Access::Camera, Access::Location}), std::nullopt);
    EXPECT_EQ(answers.decided(other, {Access::Camera}), std::nullopt);

    // One thing blocked blocks every request that asks for it.
    answers.record(call, {Access::Location}, false);
    EXPECT_EQ(answers.decided(call, {Access::Location}), false);
    EXPECT_EQ(answers.decided(call, {Access::Camera, Access::Location}), false);
    // A later answer replaces the earlier one.
    answers.record(call, {Access::Location}, true);
    EXPECT_EQ(answers.decided(call, {Access::Camera, Access::Location}), true);
    EXPECT_EQ(answers.decided(call, {}), std::nullopt);
}

} // namespace
