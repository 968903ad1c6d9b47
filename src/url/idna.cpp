#include "url/idna.hpp"

#include "url/encoding.hpp"
#include "url/punycode.hpp"

#include <idn2.h>
#include <unictype.h>
#include <uninorm.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kiv::url {

namespace {

// libidn2 carries the UTS #46 mapping table, but its lookup functions add IDNA2008 rules
// that UTS #46 processing does not have (they refuse symbols and emoji), check hyphens
// and DNS lengths, and apply the bidi rule label by label. So libidn2 is asked only for
// what the table says about each code point, and the processing steps around the table
// are done here, with libunistring (the Unicode library under libidn2) for the
// character properties.

constexpr std::string_view kInvalidHost = "invalid host";

// Punycode takes time in the product of a label's length and its number of distinct
// non-ASCII code points, and each distinct code point costs a libidn2 lookup; without
// bounds a crafted link of a few megabytes would stall the thread that parses it. The
// URL Standard sets no limit; DNS allows 63 octets a label and 253 a name, so these
// refuse nothing that could ever resolve.
constexpr std::size_t kMaxProcessedDomain = 65536; // bytes, beyond plain ASCII lowering
constexpr std::size_t kMaxPunycodeLabel = 8192;    // code points

char32_t ascii_lower(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

bool starts_with_ace_prefix(std::u32string_view label) {
    return label.size() >= 4 && label[0] == 'x' && label[1] == 'n' && label[2] == '-' &&
           label[3] == '-';
}

bool is_ascii(std::u32string_view text) {
    for (char32_t c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

// True when UTS #46 processing would only lower the ASCII letters: the domain is ASCII
// and no label carries the ACE prefix that asks for Punycode decoding and validation.
bool needs_only_lowering(std::string_view domain) {
    std::size_t label_start = 0;
    for (std::size_t i = 0; i <= domain.size(); ++i) {
        if (i == domain.size() || domain[i] == '.') {
            const std::string_view label = domain.substr(label_start, i - label_start);
            if (label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' &&
                label[2] == '-' && label[3] == '-') {
                return false;
            }
            label_start = i + 1;
        } else if (static_cast<unsigned char>(domain[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

// The four deviation characters: kept as they are by non-transitional processing.
bool is_deviation(char32_t c) {
    return c == 0x00DF || c == 0x03C2 || c == 0x200C || c == 0x200D;
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

std::u32string nfc(std::u32string_view text) {
    std::size_t length = 0;
    std::unique_ptr<uint32_t, FreeDeleter> normalized(
        u32_normalize(UNINORM_NFC, reinterpret_cast<const uint32_t*>(text.data()), text.size(),
                      nullptr, &length));
    if (!normalized) {
        return std::u32string(text);
    }
    return std::u32string(reinterpret_cast<const char32_t*>(normalized.get()), length);
}

// Entries of the UTS #46 table that Unicode 15.1 to 17 changed for code points that
// libidn2's table (Unicode 14) already knew: capital letters given lower-case mappings,
// fillers and invisible operators that are now ignored, one hyphen now valid, and
// compatibility ideographs now mapped. Answers the entry as lookup() does.
std::optional<std::optional<std::u32string>> revised_entry(char32_t c) {
    if (c >= 0x10A0 && c <= 0x10C5) {
        return std::u32string(1, c - 0x10A0 + 0x2D00);
    }
    static constexpr std::pair<char32_t, char32_t> kMapped[] = {
        {0x04C0, 0x04CF},   {0x1E9E, 0x00DF},  {0x2132, 0x214E},
        {0x2183, 0x2184},   {0x2F868, 0x36FC}, {0x2F874, 0x5F53},
        {0x2F91F, 0x243AB}, {0x2F95F, 0x7AEE}, {0x2F9BF, 0x45D7},
    };
    for (const auto& [from, to] : kMapped) {
        if (c == from) {
            return std::u32string(1, to);
        }
    }
    if (c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 || c == 0x180E ||
        (c >= 0x2061 && c <= 0x2063) || (c >= 0x206A && c <= 0x206F) || c == 0x3164 ||
        c == 0xFFA0 || (c >= 0x1D173 && c <= 0x1D17A)) {
        return std::u32string();
    }
    if (c == 0x1806) {
        return std::u32string(1, c);
    }
    return std::nullopt;
}

// The mapping-table entries met while processing one domain, each asked of libidn2 once.
class MappingTable {
  public:
    // The code point's mapping (empty when it is ignored), or nothing when it is
    // disallowed. Non-ASCII code points other than the deviations only.
    const std::optional<std::u32string>& lookup(char32_t c) {
        auto [it, inserted] = m_entries.try_emplace(c);
        if (inserted) {
            auto revised = revised_entry(c);
            it->second = revised ? std::move(*revised) : probe(c);
        }
        return it->second;
    }

    // Valid (or a deviation, under non-transitional processing): the table keeps it.
    bool valid(char32_t c) {
        if (c < 0x80) {
            return !(c >= 'A' && c <= 'Z');
        }
        if (is_deviation(c)) {
            return true;
        }
        const auto& mapped = lookup(c);
        return mapped && mapped->size() == 1 && (*mapped)[0] == c;
    }

  private:
    // Transitional lookup skips libidn2's IDNA2008 label rules and leaves the table's
    // verdict; the deviations, the only code points it treats otherwise, never come
    // here. The '0' on each side keeps the lone code point from being judged as a whole
    // label (a leading combining mark or hyphen), and composes with nothing under NFC.
    static std::optional<std::u32string> probe(char32_t c) {
        const std::string label = "0" + utf32_to_utf8(std::u32string_view(&c, 1)) + "0";
        char* output = nullptr;
        const int rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(label.c_str()),
                                      reinterpret_cast<uint8_t**>(&output),
                                      IDN2_TRANSITIONAL | IDN2_NO_ALABEL_ROUNDTRIP);
        std::unique_ptr<char, FreeDeleter> owned(output);
        if (rc != IDN2_OK || !output) {
            return std::nullopt;
        }
        // The answer is in A-labels (a mapping may hold a dot, so there may be several).
        std::u32string mapped;
        std::string_view rest(output);
        while (true) {
            const std::size_t dot = rest.find('.');
            const std::string_view part = rest.substr(0, dot);
            if (part.size() >= 4 && part.substr(0, 4) == "xn--") {
                auto decoded = punycode_decode(part.substr(4));
                if (!decoded) {
                    return std::nullopt;
                }
                mapped += *decoded;
            } else {
                for (char b : part) {
                    mapped += static_cast<char32_t>(static_cast<unsigned char>(b));
                }
            }
            if (dot == std::string_view::npos) {
                break;
            }
            mapped += U'.';
            rest.remove_prefix(dot + 1);
        }
        if (mapped.size() < 2 || mapped.front() != U'0' || mapped.back() != U'0') {
            return std::nullopt;
        }
        return mapped.substr(1, mapped.size() - 2);
    }

    std::unordered_map<char32_t, std::optional<std::u32string>> m_entries;
};

bool has_bidi_class(char32_t c, std::initializer_list<int> classes) {
    const int bidi = uc_bidi_class(c);
    for (int k : classes) {
        if (bidi == k) {
            return true;
        }
    }
    return false;
}

// A Bidi domain name holds a right-to-left or Arabic-number character somewhere.
bool is_bidi_domain(const std::vector<std::u32string>& labels) {
    for (const auto& label : labels) {
        for (char32_t c : label) {
            if (has_bidi_class(c, {UC_BIDI_R, UC_BIDI_AL, UC_BIDI_AN})) {
                return true;
            }
        }
    }
    return false;
}

// The Bidi Rule of RFC 5893, section 2.
bool satisfies_bidi_rule(std::u32string_view label) {
    const int first = uc_bidi_class(label.front());
    const bool rtl = first == UC_BIDI_R || first == UC_BIDI_AL;
    if (!rtl && first != UC_BIDI_L) {
        return false;
    }
    std::size_t end = label.size();
    while (end > 0 && uc_bidi_class(label[end - 1]) == UC_BIDI_NSM) {
        --end;
    }
    if (end == 0) {
        return false;
    }
    const int last = uc_bidi_class(label[end - 1]);
    if (rtl) {
        bool en = false;
        bool an = false;
        for (char32_t c : label) {
            const int k = uc_bidi_class(c);
            if (!has_bidi_class(c, {UC_BIDI_R, UC_BIDI_AL, UC_BIDI_AN, UC_BIDI_EN, UC_BIDI_ES,
                                    UC_BIDI_CS, UC_BIDI_ET, UC_BIDI_ON, UC_BIDI_BN, UC_BIDI_NSM})) {
                return false;
            }
            en = en || k == UC_BIDI_EN;
            an = an || k == UC_BIDI_AN;
        }
        return !(en && an) && (last == UC_BIDI_R || last == UC_BIDI_AL || last == UC_BIDI_EN ||
                               last == UC_BIDI_AN);
    }
    for (char32_t c : label) {
        if (!has_bidi_class(c, {UC_BIDI_L, UC_BIDI_EN, UC_BIDI_ES, UC_BIDI_CS, UC_BIDI_ET,
                                UC_BIDI_ON, UC_BIDI_BN, UC_BIDI_NSM})) {
            return false;
        }
    }
    return last == UC_BIDI_L || last == UC_BIDI_EN;
}

// The CONTEXTJ rules of RFC 5892, appendix A.1 and A.2.
bool satisfies_joiner_rules(std::u32string_view label) {
    for (std::size_t i = 0; i < label.size(); ++i) {
        const char32_t c = label[i];
        if (c != 0x200C && c != 0x200D) {
            continue;
        }
        if (i > 0 && uc_combining_class(label[i - 1]) == UC_CCC_VR) {
            continue;
        }
        if (c == 0x200D || i == 0) {
            return false;
        }
        std::size_t before = i;
        while (before > 0 && uc_joining_type(label[before - 1]) == UC_JOINING_TYPE_T) {
            --before;
        }
        std::size_t after = i + 1;
        while (after < label.size() && uc_joining_type(label[after]) == UC_JOINING_TYPE_T) {
            ++after;
        }
        if (before == 0 || after == label.size()) {
            return false;
        }
        const int left = uc_joining_type(label[before - 1]);
        const int right = uc_joining_type(label[after]);
        if ((left != UC_JOINING_TYPE_L && left != UC_JOINING_TYPE_D) ||
            (right != UC_JOINING_TYPE_R && right != UC_JOINING_TYPE_D)) {
            return false;
        }
    }
    return true;
}

// The validity criteria of UTS #46 section 4.1 for non-transitional processing with
// CheckHyphens off and CheckJoiners and CheckBidi on.
bool valid_label(std::u32string_view label, bool bidi_domain, MappingTable& table) {
    if (label.empty()) {
        return true;
    }
    if (nfc(label) != label) {
        return false;
    }
    if (starts_with_ace_prefix(label) || label.find(U'.') != std::u32string_view::npos) {
        return false;
    }
    if (uc_is_general_category(label.front(), UC_CATEGORY_M)) {
        return false;
    }
    for (char32_t c : label) {
        if (!table.valid(c)) {
            return false;
        }
    }
    if (!satisfies_joiner_rules(label)) {
        return false;
    }
    return !bidi_domain || satisfies_bidi_rule(label);
}

std::vector<std::u32string> split_labels(const std::u32string& text) {
    std::vector<std::u32string> labels;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find(U'.', start);
        labels.push_back(text.substr(start, dot == std::u32string::npos ? dot : dot - start));
        if (dot == std::u32string::npos) {
            return labels;
        }
        start = dot + 1;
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
    MappingTable table;

    // 1. Map.
    std::u32string mapped;
    for (char32_t c : utf8_to_utf32(domain)) {
        if (c < 0x80) {
            mapped += ascii_lower(c);
        } else if (is_deviation(c)) {
            mapped += c;
        } else {
            const auto& entry = table.lookup(c);
            if (!entry) {
                return failure();
            }
            mapped += *entry;
        }
    }
    // 2. Normalize. 3. Break.
    std::vector<std::u32string> labels = split_labels(nfc(mapped));

    // 4. Convert and validate. A-labels are decoded first, also to see whether the
    // domain is a Bidi domain name.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (!starts_with_ace_prefix(labels[i])) {
            continue;
        }
        if (!is_ascii(labels[i]) || labels[i].size() > kMaxPunycodeLabel) {
            return failure();
        }
        std::string ace;
        for (std::size_t k = 4; k < labels[i].size(); ++k) {
            ace += static_cast<char>(labels[i][k]);
        }
        auto decoded = punycode_decode(ace);
        if (!decoded || decoded->empty() || is_ascii(*decoded)) {
            return failure();
        }
        labels[i] = std::move(*decoded);
    }
    const bool bidi = is_bidi_domain(labels);
    for (const auto& label : labels) {
        if (!valid_label(label, bidi, table)) {
            return failure();
        }
    }

    // ToASCII: every label that is not ASCII becomes an A-label.
    std::string out;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) {
            out += '.';
        }
        if (is_ascii(labels[i])) {
            for (char32_t c : labels[i]) {
                out += static_cast<char>(c);
            }
            continue;
        }
        if (labels[i].size() > kMaxPunycodeLabel) {
            return failure();
        }
        auto encoded = punycode_encode(labels[i]);
        if (!encoded) {
            return failure();
        }
        out += "xn--";
        out += *encoded;
    }
    return out;
}

} // namespace kiv::url
