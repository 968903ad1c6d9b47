#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv::base {

// Standard Base64 (RFC 4648): the standard alphabet, "=" padding, no line breaks.
std::string base64_encode(std::string_view bytes);

// The bytes of standard Base64, or nothing when the text strays from it (a character
// outside the alphabet, missing or misplaced padding, stray bits in the last character),
// so a mistyped text is an error rather than silently different bytes. Characters in
// ignore (line breaks of a wrapped text, say) are skipped wherever they stand.
std::optional<std::string> base64_decode(std::string_view text, const char* ignore = nullptr);

} // namespace kiv::base
