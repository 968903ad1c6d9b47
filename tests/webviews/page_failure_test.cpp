#include "webviews/page_failure.hpp"

#include <gtest/gtest.h>

#include "webviews/tab_payloads.hpp"

namespace {

using namespace kiv::webviews;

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
    EXPECT_FALSE(page_failure_of(LoadError::Cancelled, true));
    EXPECT_FALSE(page_failure_of(LoadError::Cancelled, false));
}

TEST(PageFailure, ResultPayloads) {
    EXPECT_EQ(page_result_payload("t1", "https://a.test/", {.secure = true}).dump(),
              R"({"label":"t1","secure":true,"url":"https://a.test/"})");
    EXPECT_EQ(page_result_payload("t1", "http://a.test/", {}).dump(),
              R"({"label":"t1","secure":false,"url":"http://a.test/"})");
    // A failed page is never secure, whatever its address.
    LoadOutcome refused{.secure = true,
                        .failure = PageFailure::Refused,
                        .detail = "Could not connect: Connection refused \xff"};
    EXPECT_EQ(page_result_payload("t1", "https://a.test/", refused).dump(),
              "{\"detail\":\"Could not connect: Connection refused "
              "\xef\xbf\xbd\",\"failure\":\"refused\","
              "\"label\":\"t1\",\"secure\":false,\"url\":\"https://a.test/\"}");
}

} // namespace
