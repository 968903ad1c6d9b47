/*
 * Encodes and decodes Punycode labels between code points and ASCII with the standard Bootstring
 * parameters. Both directions walk the non-basic code points in rising order and express each
 * insertion as a variable-length number. Its digit thresholds come from threshold and a bias that
 * adapt recomputes after every insertion. Arithmetic is kept within the int32 range, and either
 * function answers nothing on overflow or bad input.
 */
#include "url/punycode.hpp"

#include <cstdint>
#include <limits>

namespace kiv::url {

namespace {

constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 128;
constexpr std::uint32_t kMaxInt = std::numeric_limits<std::int32_t>::max();

// Damps delta (by kDamp for the first insertion, by 2 after that) and adds delta / points. It then
// divides by 35 while delta is above 455, counting k in steps of 36. For adapt(1000, 1, true),
// 1000 / 700 = 1, plus 1 gives 2, and the result is 36 * 2 / 40 = 1.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// 0–25 map to 'a'–'z' and 26–35 to '0'–'9'; decode_digit inverts this and also accepts upper case.
char encode_digit(std::uint32_t d) {
    return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

std::optional<std::uint32_t> decode_digit(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint32_t>(c - '0' + 26);
    }
    if (c >= 'a' && c <= 'z') {
        return static_cast<std::uint32_t>(c - 'a');
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<std::uint32_t>(c - 'A');
    }
    return std::nullopt;
}

// Clamps k - bias into [1, 26]. With the initial bias 72, k = 36 and k = 72 give 1, and k = 108
// gives 26.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
    if (k <= bias) {
        return kTMin;
    }
    if (k >= bias + kTMax) {
        return kTMax;
    }
    return k - bias;
}

} // namespace

std::optional<std::string> punycode_encode(std::u32string_view input) {
    std::string out;
    for (char32_t c : input) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        }
    }
    // Basic code points are copied first in their order, followed by '-' only when there are any.
    const std::uint32_t basic = static_cast<std::uint32_t>(out.size());
    std::uint32_t handled = basic;
    if (basic > 0) {
        out += '-';
    }
    std::uint32_t n = kInitialN;
    std::uint32_t delta = 0;
    std::uint32_t bias = kInitialBias;
    while (handled < input.size()) {
        std::uint32_t m = kMaxInt;
        for (char32_t c : input) {
            if (c >= n && c < m) {
                m = c;
            }
        }
        // Guards delta + (m - n) * (handled + 1) against passing the int32 maximum.
        if (m - n > (kMaxInt - delta) / (handled + 1)) {
            return std::nullopt;
        }
        delta += (m - n) * (handled + 1);
        n = m;
        for (char32_t c : input) {
            if (c < n) {
                if (++delta > kMaxInt) {
                    return std::nullopt;
                }
            }
            if (c == n) {
                std::uint32_t q = delta;
                for (std::uint32_t k = kBase;; k += kBase) {
                    const std::uint32_t t = threshold(k, bias);
                    if (q < t) {
                        break;
                    }
                    out += encode_digit(t + (q - t) % (kBase - t));
                    q = (q - t) / (kBase - t);
                }
                out += encode_digit(q);
                // The first non-basic insertion gets the stronger damping, detected by handled
                // still equalling basic.
                bias = adapt(delta, handled + 1, handled == basic);
                delta = 0;
                ++handled;
            }
        }
        ++delta;
        ++n;
    }
    return out;
}

std::optional<std::u32string> punycode_decode(std::string_view input) {
    std::u32string out;
    const std::size_t delimiter = input.rfind('-');
    // Everything before the last '-' is the basic part. Without a '-', or with one at the very
    // start, decoding begins at the first character, so a leading '-' fails as a digit.
    const std::size_t basic = delimiter == std::string_view::npos ? 0 : delimiter;
    for (std::size_t j = 0; j < basic; ++j) {
        if (static_cast<unsigned char>(input[j]) >= 0x80) {
            return std::nullopt;
        }
        out += static_cast<char32_t>(input[j]);
    }
    std::uint32_t n = kInitialN;
    std::uint32_t bias = kInitialBias;
    std::uint32_t i = 0;
    for (std::size_t in = basic > 0 ? basic + 1 : 0; in < input.size();) {
        const std::uint32_t old_i = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = kBase;; k += kBase) {
            if (in >= input.size()) {
                return std::nullopt;
            }
            const auto digit = decode_digit(input[in++]);
            if (!digit) {
                return std::nullopt;
            }
            if (*digit > (kMaxInt - i) / w) {
                return std::nullopt;
            }
            i += *digit * w;
            const std::uint32_t t = threshold(k, bias);
            if (*digit < t) {
                break;
            }
            if (w > kMaxInt / (kBase - t)) {
                return std::nullopt;
            }
            w *= kBase - t;
        }
        // i now counts positions in a sequence of out.size() + 1 slots. Its quotient advances the
        // code point n and its remainder is the insertion position.
        const auto length = static_cast<std::uint32_t>(out.size() + 1);
        bias = adapt(i - old_i, length, old_i == 0);
        if (i / length > kMaxInt - n) {
            return std::nullopt;
        }
        n += i / length;
        i %= length;
        // Values above U+10FFFF or among the surrogates are refused.
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) {
            return std::nullopt;
        }
        out.insert(out.begin() + i, static_cast<char32_t>(n));
        // The next insertion counts from just after this one.
        ++i;
    }
    return out;
}

} // namespace kiv::url
