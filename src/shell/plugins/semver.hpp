#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::shell::plugins {

// A Semantic Versioning 2.0.0 version. Build metadata is kept for display but takes no
// part in ordering.
struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> prerelease;
    std::string build;
};

// Accepts a leading "v" ("v1.2.3"), as release tags often carry one.
std::expected<SemVer, std::string> parse_semver(std::string_view text);

// Precedence as Semantic Versioning defines it: a pre-release sorts before its release.
std::strong_ordering compare(const SemVer& a, const SemVer& b);

} // namespace kiv::shell::plugins
