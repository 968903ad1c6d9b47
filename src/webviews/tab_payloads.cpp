/*
 * Builds the JSON payloads of tab events and the texts inside them. Every string field goes
 * through valid_utf8, since nlohmann::json throws when it dumps invalid UTF-8; the helper
 * utf8_sequence drives both that repair and is_valid_utf8. Download payloads share the id field
 * and differ in phase; names, addresses and data: prefixes are derived by download_name,
 * normalised_address and download_address.
 */
#include "webviews/tab_payloads.hpp"

#include "url/url.hpp"

namespace kiv::webviews {

using nlohmann::json;

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0.
size_t utf8_sequence(std::string_view s, size_t i) {
    auto byte = [&](size_t k) {
        return static_cast<unsigned char>(s[k]);
    };
    // ASCII bytes are whole characters; lead bytes C0, C1 and F5 to FF never start a valid
    // sequence and fall to the final else.
    unsigned char c = byte(i);
    if (c < 0x80)
        return 1;
    size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        // For lead E0 the second byte must be at least A0, which rejects overlong forms; for ED it
        // must be at most 9F, which rejects UTF-16 surrogates.
        if (c == 0xE0)
            lo = 0xA0;
        if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        // F0 needs at least 90 (no overlong form) and F4 at most 8F (nothing beyond U+10FFFF).
        if (c == 0xF0)
            lo = 0x90;
        if (c == 0xF4)
            hi = 0x8F;
    } else
        return 0;
    // A sequence cut off by the end of the text counts as invalid.
    if (i + n > s.size())
        return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi)
        return 0;
    // Bytes after the second need only be continuation bytes (80 to BF). E.g. E2 82 AC gives 3.
    for (size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return n;
}

bool is_valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        size_t n = utf8_sequence(s, i);
        if (!n)
            return false;
        i += n;
    }
    return true;
}

} // namespace

// Bad bytes are replaced one by one, and scanning resumes at the next byte; e.g. a truncated E2 82
// at the end becomes two U+FFFD, and "a" FF "b" becomes "a", U+FFFD, "b".
std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t n = utf8_sequence(text, i);
        if (n) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return out;
}

json page_load_payload(std::string_view label, bool loading, std::string_view url) {
    return {{"label", valid_utf8(label)}, {"loading", loading}, {"url", valid_utf8(url)}};
}

json page_result_payload(std::string_view label, std::string_view url, const LoadOutcome& outcome) {
    json payload{{"label", valid_utf8(label)}, {"url", valid_utf8(url)}};
    // A failed load is never reported as secure; failure and detail are added only when there is a
    // failure.
    payload["secure"] = outcome.secure && !outcome.failure;
    if (outcome.failure) {
        payload["failure"] = page_failure_name(*outcome.failure);
        payload["detail"] = valid_utf8(outcome.detail);
    }
    return payload;
}

json page_address_payload(std::string_view label, std::string_view url) {
    return {{"label", valid_utf8(label)}, {"url", valid_utf8(url)}};
}

json new_window_payload(std::string_view label, std::string_view opener, std::string_view url) {
    return {{"label", valid_utf8(label)}, {"opener", valid_utf8(opener)}, {"url", valid_utf8(url)}};
}

json page_crash_payload(std::string_view label, std::string_view reason) {
    return {{"label", valid_utf8(label)}, {"reason", valid_utf8(reason)}};
}

json cmd_payload(std::string_view cmd, std::string_view label) {
    return {{"cmd", valid_utf8(cmd)}, {"label", valid_utf8(label)}};
}

json page_hang_payload(std::string_view label, bool responsive) {
    return {{"label", valid_utf8(label)}, {"responsive", responsive}};
}

json permission_payload(std::string_view id, std::string_view label, std::string_view site,
                        const std::vector<std::string>& what) {
    return {{"id", valid_utf8(id)},
            {"label", valid_utf8(label)},
            {"site", valid_utf8(site)},
            {"what", what}};
}

json download_start_payload(std::string_view id, std::string_view url, std::string_view path,
                            std::optional<std::string_view> name) {
    return {{"id", valid_utf8(id)},
            {"name", name ? valid_utf8(*name) : download_name(path)},
            {"path", valid_utf8(path)},
            {"phase", "start"},
            {"url", valid_utf8(url)}};
}

json download_progress_payload(std::string_view id, std::string_view url, std::uint64_t received,
                               std::uint64_t total) {
    return {{"id", valid_utf8(id)},
            {"phase", "progress"},
            {"received", received},
            {"total", total > 0 ? json(total) : json(nullptr)},
            {"url", valid_utf8(url)}};
}

json download_finish_payload(std::string_view id, std::string_view url,
                             const std::optional<std::string>& path, bool success,
                             std::string_view reason) {
    json payload = {{"id", valid_utf8(id)},
                    {"path", path ? json(valid_utf8(*path)) : json(nullptr)},
                    {"phase", "finish"},
                    {"success", success},
                    {"url", valid_utf8(url)}};
    // reason appears only on failure, and an empty reason becomes "failed".
    if (!success)
        payload["reason"] = reason.empty() ? "failed" : valid_utf8(reason);
    return payload;
}

std::string download_name(std::string_view path) {
    // Splits on '/' only. E.g. "/home/u/Downloads/report.pdf" gives "report.pdf"; a name with
    // invalid bytes gives "file" rather than a repaired name.
    auto slash = path.find_last_of('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (last.empty() || last == "." || last == ".." || !is_valid_utf8(last))
        return "file";
    return std::string(last);
}

std::string normalised_address(std::string_view address) {
    auto parsed = url::parse(address);
    // Text the parser refuses is returned as given, unrepaired; the payload builders repair it.
    return parsed ? parsed->href() : std::string(address);
}

std::string download_address(std::string_view address) {
    constexpr std::string_view kData = "data:";
    auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    // The scheme is matched without regard to case, and in the output it is written as lower-case
    // "data:".
    bool data = address.size() >= kData.size();
    for (size_t i = 0; data && i < kData.size(); ++i)
        data = lower(address[i]) == kData[i];
    if (data) {
        auto comma = address.find(',');
        // Keeps through the comma. E.g. "DATA:text/csv;base64,AAAA": the comma is at 20, so 20 − 5
        // + 1 = 16 bytes after "data:", giving "data:text/csv;base64,". With no comma the whole
        // address is kept.
        return valid_utf8(
            "data:" + std::string(address.substr(kData.size(), comma == std::string_view::npos
                                                                   ? std::string_view::npos
                                                                   : comma - kData.size() + 1)));
    }
    return normalised_address(address);
}

} // namespace kiv::webviews
