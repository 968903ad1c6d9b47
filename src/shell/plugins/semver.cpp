/*
 * Parses and orders Semantic Versioning strings. parse_semver works from the right: build metadata
 * after the first '+', then the pre-release after the first '-' of what is left. The core must
 * then be exactly three numbers without leading zeros. compare orders by the core, then by
 * pre-release identifiers. Build metadata plays no part.
 */
#include "shell/plugins/semver.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

#include "base/split.hpp"

namespace kiv::shell::plugins {

namespace {

bool all_digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Refuses leading zeros ("01") and values too large for 64 bits, such as "18446744073709551616",
// which from_chars reports as out of range.
bool numeric(std::string_view s, std::uint64_t& out) {
    if (!all_digits(s) || (s.size() > 1 && s[0] == '0'))
        return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// The leading-zero rule touches only all-digit identifiers: with it "0a" passes but "01" fails;
// build metadata, checked without it, accepts "01".
bool valid_identifiers(std::string_view s, bool no_leading_zero) {
    for (auto id : base::split(s, '.')) {
        if (id.empty() || !std::all_of(id.begin(), id.end(), identifier_char))
            return false;
        if (no_leading_zero && all_digits(id) && id.size() > 1 && id[0] == '0')
            return false;
    }
    return true;
}

} // namespace

std::expected<SemVer, std::string> parse_semver(std::string_view text) {
    const std::string bad = "not a semantic version: \"" + std::string(text) + "\"";
    std::string_view s = text;
    // Only a lower-case 'v' is stripped; "V1.2.3" fails the core check.
    if (s.starts_with('v'))
        s.remove_prefix(1);
    SemVer v;
    // Build metadata is split off first, so a hyphen inside it, as in "1.0.0+build-7", isn't taken
    // for a pre-release.
    if (auto plus = s.find('+'); plus != std::string_view::npos) {
        auto build = s.substr(plus + 1);
        if (!valid_identifiers(build, false))
            return std::unexpected(bad);
        v.build = build;
        s = s.substr(0, plus);
    }
    // Only the first hyphen starts the pre-release, so "1.0.0-rc-1" has the single identifier
    // "rc-1".
    if (auto dash = s.find('-'); dash != std::string_view::npos) {
        auto pre = s.substr(dash + 1);
        if (!valid_identifiers(pre, true))
            return std::unexpected(bad);
        for (auto id : base::split(pre, '.'))
            v.prerelease.emplace_back(id);
        s = s.substr(0, dash);
    }
    // An empty part, as in "1..3" or "1.2.", fails numeric, just as a count other than three does.
    auto core = base::split(s, '.');
    if (core.size() != 3 || !numeric(core[0], v.major) || !numeric(core[1], v.minor) ||
        !numeric(core[2], v.patch))
        return std::unexpected(bad);
    return v;
}

std::strong_ordering compare(const SemVer& a, const SemVer& b) {
    if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
        c != 0)
        return c;
    // Example: 1.0.0 against 1.0.0-rc.1 gives true <=> false, which is greater.
    if (a.prerelease.empty() || b.prerelease.empty())
        // A release outranks every pre-release of the same core version.
        return a.prerelease.empty() <=> b.prerelease.empty();
    // Example: "rc.2" against "rc.10": "rc" ties as text, then 2 < 10 numerically, not by text.
    for (std::size_t i = 0; i < std::min(a.prerelease.size(), b.prerelease.size()); ++i) {
        const auto& x = a.prerelease[i];
        const auto& y = b.prerelease[i];
        std::uint64_t nx = 0, ny = 0;
        bool x_num = numeric(x, nx), y_num = numeric(y, ny);
        if (x_num && y_num) {
            if (auto c = nx <=> ny; c != 0)
                return c;
        } else if (x_num != y_num) {
            // Numeric identifiers sort before alphanumeric ones.
            return x_num ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (auto c = x.compare(y) <=> 0; c != 0) {
            return c;
        }
    }
    // When every shared identifier ties, the longer list wins: 1.0.0-alpha sorts before
    // 1.0.0-alpha.1.
    return a.prerelease.size() <=> b.prerelease.size();
}

} // namespace kiv::shell::plugins
