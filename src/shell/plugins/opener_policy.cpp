#include "shell/plugins/opener_policy.hpp"

#include <array>

#include "url/url.hpp"

namespace kiv::shell::plugins {

std::expected<std::string, std::string> opener_url(std::string_view input) {
    auto u = url::parse(input);
    if (!u)
        return std::unexpected("not opened: \"" + std::string(input) + "\" is not a valid URL (" +
                               u.error() + ")");
    // Matching the serialisation, not the raw input, keeps "HTTP://x" and " https://x"
    // from slipping past or being refused by accident.
    const std::string href = u->href();
    static constexpr std::array<std::string_view, 4> prefixes = {"mailto:", "tel:", "http://",
                                                                 "https://"};
    for (auto p : prefixes)
        if (href.starts_with(p))
            return href;
    return std::unexpected("not opened: " + href +
                           " is not a mailto:, tel:, http:// or https:// URL");
}

} // namespace kiv::shell::plugins
