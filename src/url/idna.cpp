#include "url/idna.hpp"

#include <unicode/uidna.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kiv::url {

namespace {

constexpr std::string_view kInvalidHost = "invalid host";

// Punycode takes time in the product of a label's length and its number of distinct
// non-ASCII code points, so without bounds a crafted link of a few megabytes would stall
// the thread that parses it. ICU refuses a label of more than 1000 UTF-16 code units to
// encode and of more than 2000 to decode; the domain as a whole is bounded here, so that
// mapping and normalisation stay cheap too. The URL Standard sets no limit; DNS allows 63
// octets a label and 253 a name, so these refuse nothing that could ever resolve.
constexpr std::size_t kMaxProcessedDomain = 65536; // bytes, beyond plain ASCII lowering

// ICU always checks hyphens and DNS lengths and reports them among the errors; the URL
// Standard turns CheckHyphens and VerifyDnsLength off, so these bits don't count.
constexpr std::uint32_t kIgnoredErrors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4 |
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

struct UidnaCloser {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// The URL Standard's options: non-transitional, CheckBidi and CheckJoiners on,
// UseSTD3ASCIIRules off. ICU's instance is immutable, so all threads share one.
const UIDNA* uts46() {
    static const std::unique_ptr<UIDNA, UidnaCloser> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* idna =
            uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                            &status);
        return std::unique_ptr<UIDNA, UidnaCloser>(U_SUCCESS(status) ? idna : nullptr);
    }();
    return instance.get();
}

bool starts_with_ace_prefix(std::string_view label) {
    return label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' &&
           label[2] == '-' && label[3] == '-';
}

// True when UTS #46 processing would only lower the ASCII letters: the domain is ASCII
// and no label carries the ACE prefix that asks for Punycode decoding and validation.
bool needs_only_lowering(std::string_view domain) {
    std::size_t label_start = 0;
    for (std::size_t i = 0; i <= domain.size(); ++i) {
        if (i == domain.size() || domain[i] == '.') {
            if (starts_with_ace_prefix(domain.substr(label_start, i - label_start))) {
                return false;
            }
            label_start = i + 1;
        } else if (static_cast<unsigned char>(domain[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

// UTF-8 out of one of ICU's name functions, with the errors it found in the name.
struct Processed {
    std::string text;
    std::uint32_t errors = 0;
};

using NameFunction = int32_t (*)(const UIDNA*, const char*, int32_t, char*, int32_t, UIDNAInfo*,
                                 UErrorCode*);

// Nothing when ICU itself fails: without its data, or on a label beyond its Punycode limit.
std::optional<Processed> process(NameFunction function, std::string_view domain) {
    const UIDNA* idna = uts46();
    if (!idna) {
        return std::nullopt;
    }
    Processed out;
    out.text.resize(domain.size() * 2 + 16);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            function(idna, domain.data(), static_cast<int32_t>(domain.size()), out.text.data(),
                     static_cast<int32_t>(out.text.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.text.resize(static_cast<std::size_t>(length));
            continue;
        }
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
        out.text.resize(static_cast<std::size_t>(length));
        out.errors = info.errors;
        return out;
    }
    return std::nullopt;
}

// With CheckHyphens off, UTS #46 still refuses a label that begins with "xn--" once
// decoded. ICU reports that only as a hyphen error, which also covers harmless labels
// like "ab--c", so the decoded labels are looked at.
bool has_decoded_ace_prefix(std::string_view domain) {
    const auto unicode = process(uidna_nameToUnicodeUTF8, domain);
    if (!unicode) {
        return true;
    }
    std::string_view rest = unicode->text;
    while (true) {
        const std::size_t dot = rest.find('.');
        if (starts_with_ace_prefix(rest.substr(0, dot))) {
            return true;
        }
        if (dot == std::string_view::npos) {
            return false;
        }
        rest.remove_prefix(dot + 1);
    }
}

} // namespace

std::expected<std::string, std::string> domain_to_ascii(std::string_view domain) {
    if (needs_only_lowering(domain)) {
        std::string out(domain);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c + 32);
            }
        }
        return out;
    }
    auto failure = [] {
        return std::unexpected(std::string(kInvalidHost));
    };
    if (domain.size() > kMaxProcessedDomain) {
        return failure();
    }
    auto ascii = process(uidna_nameToASCII_UTF8, domain);
    if (!ascii || (ascii->errors & ~kIgnoredErrors) != 0) {
        return failure();
    }
    if ((ascii->errors & UIDNA_ERROR_HYPHEN_3_4) != 0 && has_decoded_ace_prefix(domain)) {
        return failure();
    }
    return std::move(ascii->text);
}

} // namespace kiv::url
