/*
 * Parses and serialises the host part of a URL. parse_host dispatches on the input. A bracketed
 * host goes to parse_ipv6 and is answered in brackets. An opaque host is only checked for
 * forbidden code points and percent-encoded. Any other host is percent-decoded, scrubbed to UTF-8,
 * mapped by domain_to_ascii and checked again. A domain whose last label looks numeric is then
 * parsed as IPv4 and answered in dotted decimal, and every failure answers one of three fixed
 * messages.
 */
#include "url/host.hpp"

#include "base/split.hpp"
#include "base/try.hpp"
#include "url/encoding.hpp"
#include "url/idna.hpp"

#include <array>
#include <charconv>
#include <optional>
#include <vector>

namespace kiv::url {

namespace {

constexpr std::string_view kInvalidIpv4 = "invalid IPv4 address";
constexpr std::string_view kInvalidIpv6 = "invalid IPv6 address";
constexpr std::string_view kInvalidHost = "invalid host";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Returns -1 for a non-hex character, so callers test and convert in one step.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool forbidden_host_code_point(unsigned char c) {
    switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
        return true;
    default:
        return false;
    }
}

// Domains forbid more than opaque hosts: every C0 control, '%' and DEL in addition.
bool forbidden_domain_code_point(unsigned char c) {
    return forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// The IPv4 number parser. Values beyond 32 bits saturate: every caller rejects them.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    if (input.empty()) {
        return std::nullopt;
    }
    int radix = 10;
    // A "0x" or "0X" prefix selects hex and a leading 0 selects octal, so "0x1F" is 31 and "010"
    // is 8. A lone "0" stays decimal, and a bare "0x" leaves no digits and reads as 0.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : input) {
        const int digit = hex_digit(c);
        if (digit < 0 || digit >= radix) {
            return std::nullopt;
        }
        value = value * radix + digit;
        // Capping at 40 bits keeps value * 16 from wrapping and still exceeds 2^32, the largest
        // bound parse_ipv4 accepts.
        if (value > 0xFFFFFFFFFFull) {
            value = 0xFFFFFFFFFFull;
        }
    }
    return value;
}

// One trailing dot is ignored. An all-digit last label counts even when it is no valid number, so
// "foo.09" is treated as IPv4 and then fails there. "foo.0x1" counts through the hex parse, and
// "foo.bar" does not.
bool ends_in_a_number(std::string_view input) {
    if (input.ends_with('.')) {
        if (input.size() == 1) {
            return false;
        }
        input.remove_suffix(1);
    }
    const std::size_t dot = input.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) {
        return true;
    }
    return parse_ipv4_number(last).has_value();
}

std::string serialize_ipv4(std::uint32_t address) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char buf[4];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, (address >> shift) & 0xFF);
        out.append(buf, end);
        if (shift != 0) {
            out += '.';
        }
    }
    return out;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
    // The first longest run of two or more zero pieces becomes "::".
    int compress = -1;
    // Starting at 1 keeps a single zero piece from being compressed. For 1:0:2:0:0:3:4:5 only the
    // run at index 3 is compressed, giving "1:0:2::3:4:5".
    int longest = 1;
    for (int i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && address[j] == 0) {
            ++j;
        }
        if (j - i > longest) {
            longest = j - i;
            compress = i;
        }
        i = j;
    }
    std::string out;
    for (int i = 0; i < 8; ++i) {
        if (i == compress) {
            // The previous piece already wrote its ':', so a run inside the address adds one more
            // to make "::", while a run at the front writes both. A run reaching the end leaves
            // "1::" because the loop stops there.
            out += i == 0 ? "::" : ":";
            i += longest - 1;
            continue;
        }
        char buf[8];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, address[i], 16);
        out.append(buf, end);
        if (i != 7) {
            out += ':';
        }
    }
    return out;
}

std::expected<std::string, std::string> parse_opaque_host(std::string_view input) {
    for (char c : input) {
        if (forbidden_host_code_point(static_cast<unsigned char>(c))) {
            return std::unexpected(std::string(kInvalidHost));
        }
    }
    return percent_encode(input, EncodeSet::c0_control);
}

} // namespace

std::expected<std::uint32_t, std::string> parse_ipv4(std::string_view input) {
    std::vector<std::string_view> parts = base::split(input, '.');
    // A trailing dot leaves an empty last part, which is dropped once: "1.2.3.4." has four parts.
    if (parts.back().empty() && parts.size() > 1) {
        parts.pop_back();
    }
    if (parts.size() > 4) {
        return std::unexpected(std::string(kInvalidIpv4));
    }
    std::array<std::uint64_t, 4> numbers{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto number = parse_ipv4_number(parts[i]);
        if (!number) {
            return std::unexpected(std::string(kInvalidIpv4));
        }
        numbers[i] = *number;
    }
    const std::size_t count = parts.size();
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (numbers[i] > 255) {
            return std::unexpected(std::string(kInvalidIpv4));
        }
    }
    const std::uint64_t last = numbers[count - 1];
    // The last number fills all the remaining bytes. With two parts it must be below 2^24, so
    // "127.1" becomes (127 << 24) + 1, that is 127.0.0.1.
    if (last >= (std::uint64_t{1} << (8 * (5 - count)))) {
        return std::unexpected(std::string(kInvalidIpv4));
    }
    std::uint64_t address = last;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    return static_cast<std::uint32_t>(address);
}

// piece indexes the next 16-bit piece to write, and compress records the piece where "::" stood.
// The pieces after it are moved to the end once parsing ends.
std::expected<std::string, std::string> parse_ipv6(std::string_view input) {
    std::array<std::uint16_t, 8> address{};
    int piece = 0;
    int compress = -1;
    std::size_t p = 0;
    const std::size_t n = input.size();
    auto at = [&](std::size_t i) {
        return i < n ? input[i] : '\0';
    };
    auto fail = [] {
        return std::unexpected(std::string(kInvalidIpv6));
    };

    // A leading ':' is allowed only as "::". That sets compress to 1 and the written pieces begin
    // at index 1, so "::1" stores 1 in address[1] before the final swap moves it to address[7].
    if (at(p) == ':') {
        if (at(p + 1) != ':') {
            return fail();
        }
        p += 2;
        ++piece;
        compress = piece;
    }
    while (p < n) {
        if (piece == 8) {
            return fail();
        }
        if (input[p] == ':') {
            if (compress != -1) {
                return fail();
            }
            ++p;
            ++piece;
            compress = piece;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        // At most four hex digits are read. A fifth leaves p on a digit, which then fails as
        // neither ':' nor the end.
        while (length < 4 && p < n && hex_digit(input[p]) >= 0) {
            value = value * 16 + hex_digit(input[p]);
            ++p;
            ++length;
        }
        // A '.' after digits means an embedded IPv4 address: p rewinds to reread those digits as
        // decimal. At most six pieces may precede it, since it fills two.
        if (at(p) == '.') {
            if (length == 0) {
                return fail();
            }
            p -= length;
            if (piece > 6) {
                return fail();
            }
            int numbers_seen = 0;
            while (p < n) {
                int ipv4_piece = -1;
                if (numbers_seen > 0) {
                    if (input[p] == '.' && numbers_seen < 4) {
                        ++p;
                    } else {
                        return fail();
                    }
                }
                if (!is_digit(at(p))) {
                    return fail();
                }
                while (is_digit(at(p))) {
                    const int number = at(p) - '0';
                    if (ipv4_piece == -1) {
                        ipv4_piece = number;
                    } else if (ipv4_piece == 0) {
                        return fail();
                    } else {
                        ipv4_piece = ipv4_piece * 10 + number;
                    }
                    if (ipv4_piece > 255) {
                        return fail();
                    }
                    ++p;
                }
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) {
                    ++piece;
                }
            }
            if (numbers_seen != 4) {
                return fail();
            }
            break;
        }
        // A ':' must be followed by more input, so a single trailing colon, as in "1:", fails.
        if (at(p) == ':') {
            ++p;
            if (p >= n) {
                return fail();
            }
        } else if (p < n) {
            return fail();
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress != -1) {
        // Pieces written after "::" move to the end. In "1::2", piece is 2 and compress is 1, so
        // address[1] swaps with address[7], giving 1:0:0:0:0:0:0:2.
        int swaps = piece - compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return fail();
    }
    return serialize_ipv6(address);
}

std::expected<std::string, std::string> parse_host(std::string_view input, bool opaque) {
    if (!input.empty() && input.front() == '[') {
        // An opening bracket needs a closing one, and parse_ipv6 is given the text between the
        // two.
        if (input.back() != ']' || input.size() < 2) {
            return std::unexpected(std::string(kInvalidIpv6));
        }
        auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) {
            return address;
        }
        return "[" + *address + "]";
    }
    if (opaque) {
        return parse_opaque_host(input);
    }
    // Decoding only when a '%' is present saves a copy. Either way the result is made well-formed
    // UTF-8, as domain_to_ascii requires.
    const std::string domain = input.find('%') == std::string_view::npos
                                   ? scrub_utf8(input)
                                   : scrub_utf8(percent_decode(input));
    // Only the result is checked for forbidden code points: normalisation composes some
    // of them with a following mark ("<" and U+0338 are "≮").
    auto ascii = domain_to_ascii(domain);
    if (!ascii) {
        return ascii;
    }
    // An empty input comes back empty from domain_to_ascii and is refused here.
    if (ascii->empty()) {
        return std::unexpected(std::string(kInvalidHost));
    }
    for (char c : *ascii) {
        if (forbidden_domain_code_point(static_cast<unsigned char>(c))) {
            return std::unexpected(std::string(kInvalidHost));
        }
    }
    // An invalid address fails the whole host. A valid one is answered in dotted decimal, so
    // "0x7F.1" becomes 127.0.0.1.
    if (ends_in_a_number(*ascii)) {
        return serialize_ipv4(TRY(parse_ipv4(*ascii)));
    }
    return ascii;
}

} // namespace kiv::url
