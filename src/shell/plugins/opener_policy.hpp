#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kiv::shell::plugins {

// The URLs handed to the system's default programs: "mailto:*", "tel:*", "http://*" and
// "https://*", matched against the URL's normalised form. The answer is that form, which
// is what gets opened.
std::expected<std::string, std::string> opener_url(std::string_view input);

} // namespace kiv::shell::plugins
