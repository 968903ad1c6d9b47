/*
 * Checks opener_url against a table of URLs. https, http, mailto and tel come back in a normal
 * form: scheme and host are lower-cased and a bare http host gains "/". Every other scheme, a
 * scheme without its colon and the empty string are refused with an error.
 */
#include <gtest/gtest.h>

#include "shell/plugins/opener_policy.hpp"

using kiv::shell::plugins::opener_url;

namespace {

TEST(OpenerPolicy, OnlyWebMailAndPhoneLinks) {
    struct Case {
        const char* url;
        const char* opened; // nullptr: refused
    };
    const Case cases[] = {
        {"https://example.test/a?b#c", "https://example.test/a?b#c"},
        {"http://example.test", "http://example.test/"},
        {"HTTPS://Example.TEST/", "https://example.test/"},
        {"mailto:someone@example.test?subject=hi", "mailto:someone@example.test?subject=hi"},
        {"tel:+1-555-0100", "tel:+1-555-0100"},
        {"javascript:alert(1)", nullptr},
        {"file:///etc/passwd", nullptr},
        {"ftp://example.test/", nullptr},
        {"data:text/html,<b>x</b>", nullptr},
        {"kiv://settings", nullptr},
        {"smb://server/share", nullptr},
        {"https//missing-colon", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        auto r = opener_url(c.url);
        if (c.opened) {
            ASSERT_TRUE(r) << c.url << " -> " << r.error();
            EXPECT_EQ(*r, c.opened);
        } else {
            // When a URL is wrongly accepted, the message shows the form it was accepted as.
            EXPECT_FALSE(r) << c.url << " -> " << *r;
        }
    }
}

} // namespace
