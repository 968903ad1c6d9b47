/*
 * Converts text to and from its percent-encoded and UTF-8 forms for the URL code. Encoding goes
 * byte by byte through append_encoded and the compile-time table of the header. Decoding turns
 * each valid %XX into one raw byte, so its output can be ill-formed UTF-8. scrub_utf8 repairs that
 * before utf8_to_utf32, which decodes without checking, and utf32_to_utf8 writes each code point
 * in its shortest UTF-8 form.
 */
#include "url/encoding.hpp"

namespace kiv::url {

namespace {

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only called after is_hex: OR with 0x20 folds 'A'–'F' onto 'a'–'f', so 'B' gives 11.
int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    return (c | 0x20) - 'a' + 10;
}

// Picks 1 to 4 bytes by the code point's size; U+00E9, for example, becomes C3 A9 (0xC0 | 0xE9 >>
// 6, then 0x80 | 0xE9 & 0x3F).
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string percent_encode(std::string_view text, EncodeSet set) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        append_encoded(out, static_cast<unsigned char>(c), set);
    }
    return out;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The test i + 2 < size makes sure both digits exist. "%2F" becomes '/', while "%2" at the
        // end or "%zz" is copied through unchanged.
        if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string scrub_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(text[i]);
        // ASCII bytes are always valid, so a whole run of them is copied with one append.
        if (b < 0x80) {
            std::size_t run = i + 1;
            while (run < n && static_cast<unsigned char>(text[run]) < 0x80) {
                ++run;
            }
            out.append(text.substr(i, run - i));
            i = run;
            continue;
        }
        // Length of the sequence and the allowed range of its second byte (which rules
        // out overlong forms, surrogates and values above U+10FFFF).
        std::size_t need = 0;
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        // C0 and C1 could only start overlong two-byte forms, so they fall to the replacement
        // branch below.
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            if (b == 0xE0) {
                lo = 0xA0;
            } else if (b == 0xED) {
                hi = 0x9F;
            }
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            if (b == 0xF0) {
                lo = 0x90;
            } else if (b == 0xF4) {
                hi = 0x8F;
            }
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (std::size_t k = 0; k < need; ++k, ++j) {
            if (j >= n) {
                ok = false;
                break;
            }
            const auto c = static_cast<unsigned char>(text[j]);
            const unsigned char min = k == 0 ? lo : 0x80;
            const unsigned char max = k == 0 ? hi : 0xBF;
            if (c < min || c > max) {
                ok = false;
                break;
            }
        }
        // E0 80, for example, fails at its second byte (below A0) and yields one U+FFFD. j still
        // points at the 80, which then gets a U+FFFD of its own.
        if (ok) {
            out.append(text.substr(i, need + 1));
        } else {
            // The maximal subpart ends before the byte that broke the sequence, which
            // is examined afresh.
            out += "\xEF\xBF\xBD";
        }
        i = j;
    }
    return out;
}

// The length comes from the lead byte alone, and each following byte adds its low six bits, so C3
// A9 gives (0x03 << 6) | 0x29 = U+00E9. Nothing is validated, hence the scrub_utf8 precondition. A
// sequence cut off at the end is decoded from the bytes present.
std::u32string utf8_to_utf32(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t cp = 0;
        std::size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if (b < 0xE0) {
            cp = b & 0x1F;
            len = 2;
        } else if (b < 0xF0) {
            cp = b & 0x0F;
            len = 3;
        } else {
            cp = b & 0x07;
            len = 4;
        }
        for (std::size_t k = 1; k < len && i + k < text.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        out += cp;
        i += len;
    }
    return out;
}

std::string utf32_to_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        append_utf8(out, cp);
    }
    return out;
}

} // namespace kiv::url
