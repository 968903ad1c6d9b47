#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kiv::platform::linux_desktop {

// The program a desktop entry should start for the running executable exe: the installed
// command when exe is the executable of an install tree, else exe itself.
std::filesystem::path entry_program(const std::filesystem::path& exe);

// The browser entry that starts exe, or why a desktop entry can't name that path.
std::expected<std::string, std::string> browser_entry_text(const std::filesystem::path& exe);

// register_browser with its inputs given: writes the browser entry for exe into
// applications_dir and refreshes that folder's desktop database. Answers the entry's path.
std::expected<std::filesystem::path, std::string>
write_browser_entry(const std::filesystem::path& exe,
                    const std::filesystem::path& applications_dir);

// open_default_apps_settings for the desktops named as in XDG_CURRENT_DESKTOP.
std::expected<void, std::string> open_default_apps_settings_for(std::string_view desktops);

} // namespace kiv::platform::linux_desktop
