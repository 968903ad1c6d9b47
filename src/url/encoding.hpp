#pragma once

#include <string>
#include <string_view>

namespace kiv::url {

// The percent-encode sets of the WHATWG URL Standard, each a superset of the one before
// it (fragment and special-query branch off query and C0 control).
enum class EncodeSet {
    c0_control,
    fragment,
    query,
    special_query,
    path,
    userinfo,
    component,
};

// True when the byte must be percent-encoded under the set. Every byte of a multi-byte
// UTF-8 sequence is above 0x7E and so in every set, which lets callers encode UTF-8 text
// byte by byte.
bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends the byte, percent-encoded (upper-case hex) when it is in the set.
void append_encoded(std::string& out, unsigned char byte, EncodeSet set);

// UTF-8 percent-encodes every byte of text that is in the set.
std::string percent_encode(std::string_view text, EncodeSet set);

// Percent-decodes text into bytes; a '%' not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

// Replaces every ill-formed UTF-8 sequence by U+FFFD, one replacement per maximal
// subpart, as the WHATWG Encoding Standard's UTF-8 decoder does.
std::string scrub_utf8(std::string_view text);

// Decodes well-formed UTF-8 (as scrub_utf8 leaves it) into code points.
std::u32string utf8_to_utf32(std::string_view text);
std::string utf32_to_utf8(std::u32string_view text);

} // namespace kiv::url
