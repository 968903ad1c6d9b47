#include "webviews/ad_filter_rules.hpp"

#include <cstdint>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace kiv::webviews {

namespace {

constexpr std::string_view kPrefix = "ad-hosts-";

bool is_pattern_special(char c) {
    return std::string_view(".*+?^$()[]{}|\\").find(c) != std::string_view::npos;
}

} // namespace

std::string ad_filter_pattern(std::string_view host) {
    // The user part of an address ("user@host") holds no slash, so "[^/]*" passes it too;
    // the port or the path after the host keeps "ads.example.com.evil" from matching.
    std::string pattern = "^https?://([^/]*\\.)?";
    for (char c : host) {
        if (is_pattern_special(c))
            pattern += '\\';
        pattern += c;
    }
    pattern += "\\.?[:/]";
    return pattern;
}

std::string ad_filter_rules(std::span<const std::string_view> hosts) {
    auto rules = nlohmann::json::array();
    for (std::string_view host : hosts)
        rules.push_back({{"trigger", {{"url-filter", ad_filter_pattern(host)}}},
                         {"action", {{"type", "block"}}}});
    return rules.dump();
}

std::string ad_filter_identifier(std::string_view rules) {
    // FNV-1a: a change of the text, not an adversary, is what it has to tell.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : rules) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(kPrefix) + hex;
}

bool is_ad_filter_identifier(std::string_view identifier) {
    return identifier.starts_with(kPrefix);
}

} // namespace kiv::webviews
