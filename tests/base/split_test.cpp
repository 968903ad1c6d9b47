/*
 * Checks that split keeps every empty piece, giving one empty piece for empty text, and returns
 * views into the input.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "base/split.hpp"

namespace {

using kiv::base::split;
using Pieces = std::vector<std::string_view>;

TEST(Split, KeepsEmptyPieces) {
    EXPECT_EQ(split("a.b.c", '.'), (Pieces{"a", "b", "c"}));
    EXPECT_EQ(split("a..b", '.'), (Pieces{"a", "", "b"}));
    EXPECT_EQ(split(".a.", '.'), (Pieces{"", "a", ""}));
    EXPECT_EQ(split("", '.'), (Pieces{""}));
    EXPECT_EQ(split("abc", '.'), (Pieces{"abc"}));
}

TEST(Split, PiecesPointIntoTheText) {
    std::string_view text = "key=value";
    auto pieces = split(text, '=');
    ASSERT_EQ(pieces.size(), 2u);
    // '=' sits at index 3, so the second piece starts at offset 4.
    EXPECT_EQ(pieces[1].data(), text.data() + 4);
}

} // namespace
