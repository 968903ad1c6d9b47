#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv::url {

// Punycode (RFC 3492), without the "xn--" prefix. Decoding fails on a non-basic code
// point before the last delimiter, an invalid digit, an overflow, or a result that is
// not a Unicode scalar value.
std::optional<std::string> punycode_encode(std::u32string_view input);
std::optional<std::u32string> punycode_decode(std::string_view input);

} // namespace kiv::url
