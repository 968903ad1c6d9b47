#pragma once

#include <string_view>
#include <vector>

namespace kiv::base {

// The pieces of text between the separators, empty ones kept: "a..b" gives "a", "", "b",
// and an empty text one empty piece. The pieces point into text.
std::vector<std::string_view> split(std::string_view text, char separator);

} // namespace kiv::base
