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

namespace detail {

// One bit a set for each byte, built once at compile time: the parser asks for every
// byte of a URL.
constexpr unsigned char set_bit(EncodeSet set) {
    return static_cast<unsigned char>(1u << static_cast<int>(set));
}

constexpr bool in_set(unsigned c, EncodeSet set) {
    auto any_of = [c](std::string_view chars) {
        return chars.find(static_cast<char>(c)) != chars.npos;
    };
    if (c < 0x20 || c > 0x7E) {
        return true;
    }
    switch (set) {
    case EncodeSet::c0_control:
        return false;
    case EncodeSet::fragment:
        return any_of(" \"<>`");
    case EncodeSet::query:
        return any_of(" \"#<>");
    case EncodeSet::special_query:
        return any_of(" \"#<>'");
    case EncodeSet::path:
        return any_of(" \"#<>?^`{}");
    case EncodeSet::userinfo:
        return any_of(" \"#<>?^`{}/:;=@[\\]|");
    case EncodeSet::component:
        return any_of(" \"#<>?^`{}/:;=@[\\]|$%&+,");
    }
    return true;
}

struct EncodeTable {
    unsigned char bits[256] = {};
    constexpr EncodeTable() {
        for (unsigned c = 0; c < 256; ++c) {
            for (int set = 0; set <= static_cast<int>(EncodeSet::component); ++set) {
                if (in_set(c, static_cast<EncodeSet>(set))) {
                    bits[c] |= set_bit(static_cast<EncodeSet>(set));
                }
            }
        }
    }
};

inline constexpr EncodeTable kEncodeTable;

} // namespace detail

// True when the byte must be percent-encoded under the set. Every byte of a multi-byte
// UTF-8 sequence is above 0x7E and so in every set, which lets callers encode UTF-8 text
// byte by byte.
constexpr bool in_encode_set(unsigned char byte, EncodeSet set) {
    return (detail::kEncodeTable.bits[byte] & detail::set_bit(set)) != 0;
}

// Appends the byte, percent-encoded (upper-case hex) when it is in the set.
inline void append_encoded(std::string& out, unsigned char byte, EncodeSet set) {
    if (in_encode_set(byte, set)) {
        constexpr char kHex[] = "0123456789ABCDEF";
        const char escaped[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
        out.append(escaped, 3);
    } else {
        out += static_cast<char>(byte);
    }
}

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
