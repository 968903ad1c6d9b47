#include "url/idna.hpp"

#include <idn2.h>

#include <cstdlib>
#include <memory>

namespace kiv::url {

namespace {

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool starts_with_ace_prefix(std::string_view label) {
    return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
           label[2] == '-' && label[3] == '-';
}

// True when UTS #46 processing would only lower the ASCII letters: the domain is ASCII
// and no label carries the ACE prefix that asks for Punycode decoding and validation.
bool needs_only_lowering(std::string_view domain) {
    for (char c : domain) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    std::size_t start = 0;
    while (start <= domain.size()) {
        const std::size_t dot = domain.find('.', start);
        const std::size_t end = dot == std::string_view::npos ? domain.size() : dot;
        if (starts_with_ace_prefix(domain.substr(start, end - start))) {
            return false;
        }
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    return true;
}

} // namespace

std::expected<std::string, std::string> domain_to_ascii(std::string_view domain) {
    if (needs_only_lowering(domain)) {
        std::string out(domain);
        for (char& c : out) {
            c = ascii_lower(c);
        }
        return out;
    }
    const std::string input(domain);
    char* output = nullptr;
    const int rc =
        idn2_lookup_u8(reinterpret_cast<const uint8_t*>(input.c_str()),
                       reinterpret_cast<uint8_t**>(&output), IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
    std::unique_ptr<char, decltype(&idn2_free)> owned(output, idn2_free);
    if (rc != IDN2_OK) {
        return std::unexpected(std::string("invalid host"));
    }
    return std::string(output);
}

} // namespace kiv::url
