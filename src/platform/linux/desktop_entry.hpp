#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kiv::platform::linux_desktop {

// The name of the entry in the user's applications folder; it matches the application id,
// so desktops tie the running window to it.
inline constexpr std::string_view kBrowserEntryName = "com.kiv.browser.desktop";

// One argument of an Exec key, quoted by the Desktop Entry rules and then escaped as a
// string value of the key file, so a launcher hands the program exactly `arg` back.
std::string desktop_exec_argument(std::string_view arg);

// The whole desktop entry that offers the program at exe_path (UTF-8) as a web browser.
std::string browser_desktop_entry(std::string_view exe_path);

// The default-applications settings programs of the desktops named in XDG_CURRENT_DESKTOP
// (a colon-separated list, most specific first), each as an argument vector, in the order
// to try them.
std::vector<std::vector<std::string>> default_apps_settings_commands(std::string_view desktops);

} // namespace kiv::platform::linux_desktop
