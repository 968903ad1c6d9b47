/*
 * Checks base64_encode and base64_decode: the padding for each tail length, output with no line
 * breaks however long, round trips, refusal of non-standard text, and an optional set of
 * characters the decoder skips.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/base64.hpp"

namespace {

using namespace kiv::base;

TEST(Base64, EncodesEveryTailLength) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff", 2), "AP8="},
        {"\xfb\xff\xbf", "+/+/"},
        {"Привет", "0J/RgNC40LLQtdGC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base64_encode(c.in), c.out) << c.in;
    // 1001 bytes are 333 full groups plus two leftover bytes, so 334 groups of four give 1336
    // characters, and the last group ends in one '='.
    std::string long_input(1001, 'x');
    std::string encoded = base64_encode(long_input);
    EXPECT_EQ(encoded.size(), 1336u);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    EXPECT_EQ(encoded.substr(encoded.size() - 4), "eHg=");
}

TEST(Base64, DecodesWhatItEncodes) {
    // Binary bytes, including a zero byte, and every tail length must come back unchanged.
    for (std::string bytes : {std::string(), std::string("f"), std::string("fo"),
                              std::string("foo"), std::string("\0\xff\x80", 3)})
        EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes);
    EXPECT_EQ(base64_decode("0J/RgNC40LLQtdGC"), "Привет");
}

TEST(Base64, RefusesTextThatStraysFromTheStandardForm) {
    // Short or excess padding, data after padding, whitespace, URL-safe letters and a
    // non-canonical last character are all refused.
    for (const char* text :
         {"Zg", "Zg=", "Zg===", "Z===", "Zm8=Zm8=", "Zm9v\n", "Zm 9v", "Zm-v", "Zm_v", "Zh=="})
        EXPECT_FALSE(base64_decode(text)) << text;
}

TEST(Base64, SkipsTheCharactersItIsToldToIgnore) {
    // Only the listed characters are skipped; a space is still refused.
    EXPECT_EQ(base64_decode("Zm9v\r\nYmFy\n", "\r\n"), "foobar");
    EXPECT_FALSE(base64_decode("Zm9v YmFy", "\r\n"));
}

} // namespace
