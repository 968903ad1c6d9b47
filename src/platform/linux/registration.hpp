#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kiv::platform::linux_desktop {

// register_browser with its inputs given: writes the browser entry for exe into
// applications_dir and refreshes that folder's desktop database. Answers the entry's path.
std::expected<std::filesystem::path, std::string>
write_browser_entry(const std::filesystem::path& exe,
                    const std::filesystem::path& applications_dir);

// open_default_apps_settings for the desktops named as in XDG_CURRENT_DESKTOP.
std::expected<void, std::string> open_default_apps_settings_for(std::string_view desktops);

} // namespace kiv::platform::linux_desktop
