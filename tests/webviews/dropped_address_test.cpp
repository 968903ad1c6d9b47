/*
 * Checks that the first http or https address is picked from dropped link data, which comes as
 * CRLF lines with "#" comment lines.
 */
#include "webviews/dropped_address.hpp"

#include <gtest/gtest.h>

namespace {

using kiv::webviews::dropped_web_address;

TEST(DroppedAddress, TheFirstWebAddressOfALink) {
    // The HTTPS line containing a space is passed over for the next line. file: and javascript:
    // lines are never returned, and surrounding spaces are trimmed.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"http://127.0.0.1:8080/target\r\n", "http://127.0.0.1:8080/target"},
        {"# a comment\r\nHTTPS://Example.COM/a b\r\nhttps://example.com/x\r\n",
         "https://example.com/x"},
        {"file:///home/u/a.txt\r\nhttps://b.test/\r\n", "https://b.test/"},
        {"  https://c.test/page  ", "https://c.test/page"},
        {"file:///home/u/a.txt\r\n", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"some words of a selection", std::nullopt},
        {"", std::nullopt},
        {"\r\n# only a comment\r\n", std::nullopt},
    };
    for (const auto& [data, address] : cases)
        EXPECT_EQ(dropped_web_address(data), address) << data;
}

} // namespace
