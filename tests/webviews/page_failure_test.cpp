/*
 * Checks how a failed page load becomes a reason name and how the result payload for a tab is
 * built. Cancelled loads produce no failure. Certain explicit ports on http and https are flagged
 * as bad. The payload reports secure only for a load without a failure, and adds the failure and
 * its detail only when one is present.
 */
#include "webviews/page_failure.hpp"

#include <gtest/gtest.h>

#include "webviews/tab_payloads.hpp"

namespace {

using namespace kiv::webviews;

// The flag only matters for an unresolved name: it is "name-not-found" when the flag is true and
// "offline" when it is false. Every other kind of error ignores the flag.
TEST(PageFailure, ReasonsOfTheEngine) {
    const struct {
        LoadError error;
        bool network;
        const char* reason;
    } cases[] = {
        {LoadError::NameNotResolved, true, "name-not-found"},
        {LoadError::NameNotResolved, false, "offline"},
        {LoadError::NetworkUnreachable, true, "offline"},
        {LoadError::NetworkUnreachable, false, "offline"},
        {LoadError::Refused, false, "refused"},
        {LoadError::Refused, true, "refused"},
        {LoadError::TimedOut, true, "timed-out"},
        {LoadError::Certificate, true, "certificate"},
        {LoadError::RefusedPort, true, "bad-port"},
        {LoadError::Other, true, "failed"},
        {LoadError::Other, false, "failed"},
    };
    for (const auto& c : cases) {
        auto failure = page_failure_of(c.error, c.network);
        ASSERT_TRUE(failure) << c.reason;
        EXPECT_EQ(page_failure_name(*failure), c.reason);
    }
}

TEST(PageFailure, ACancelledLoadIsNone) {
    // An empty optional means nothing should be shown for the cancelled load.
    EXPECT_FALSE(page_failure_of(LoadError::Cancelled, true));
    EXPECT_FALSE(page_failure_of(LoadError::Cancelled, false));
}

// Ports 0, 1, 25, 6000, 6697 and 10080 are on the list, while ports 24, 10081 and 65535 next to
// them are not.
TEST(PageFailure, BadPorts) {
    const struct {
        const char* address;
        bool bad;
    } cases[] = {
        {"http://127.0.0.1:1/", true},
        {"https://example.test:25/mail", true},
        {"http://localhost:6000/", true},
        {"http://a.test:10080/", true},
        {"http://a.test:0/", true},
        {"http://a.test:6697/", true},
        {"http://127.0.0.1:8080/", false},
        {"http://a.test:24/", false},
        {"http://a.test:10081/", false},
        {"http://a.test:65535/", false},
        // The default port is no port of the address's own.
        {"http://a.test:80/", false},
        {"https://a.test/", false},
        // Only the web's own schemes are held to the list.
        {"ftp://a.test:21/", false},
        {"ws://a.test:25/", false},
    };
    // Each address must parse before its port is judged.
    for (const auto& c : cases) {
        auto url = kiv::url::parse(c.address);
        ASSERT_TRUE(url) << c.address;
        EXPECT_EQ(has_bad_port(*url), c.bad) << c.address;
    }
}

TEST(PageFailure, ResultPayloads) {
    // dump() writes the keys in sorted order, because nlohmann::json keeps object keys sorted.
    EXPECT_EQ(page_result_payload("t1", "https://a.test/", {.secure = true}).dump(),
              R"({"label":"t1","secure":true,"url":"https://a.test/"})");
    EXPECT_EQ(page_result_payload("t1", "http://a.test/", {}).dump(),
              R"({"label":"t1","secure":false,"url":"http://a.test/"})");
    // A failed page is never secure, whatever its address.
    LoadOutcome refused{.secure = true,
                        .failure = PageFailure::Refused,
                        .detail = "Could not connect: Connection refused \xff"};
    // The invalid byte 0xff in the detail comes out as the UTF-8 replacement character U+FFFD. The
    // failure and detail keys appear only because a failure is set.
    EXPECT_EQ(page_result_payload("t1", "https://a.test/", refused).dump(),
              "{\"detail\":\"Could not connect: Connection refused "
              "\xef\xbf\xbd\",\"failure\":\"refused\","
              "\"label\":\"t1\",\"secure\":false,\"url\":\"https://a.test/\"}");
}

} // namespace
