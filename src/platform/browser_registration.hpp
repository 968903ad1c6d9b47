#pragma once

#include <expected>
#include <string>

namespace kiv::platform {

// Makes the running executable one of the browsers the system offers; never makes it the
// default. Running it again writes the same registration (with the current path).
std::expected<void, std::string> register_browser();

// Opens the system's settings page where the user picks the default browser.
std::expected<void, std::string> open_default_apps_settings();

} // namespace kiv::platform
