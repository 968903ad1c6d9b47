#include "platform/browser_registration.hpp"

#include <glib.h>

#include <cerrno>

#include "base/try.hpp"
#include "platform/atomic_file.hpp"
#include "platform/error.hpp"
#include "platform/folders.hpp"
#include "platform/linux/desktop_entry.hpp"
#include "platform/linux/registration.hpp"
#include "platform/process.hpp"

namespace kiv::platform {

namespace linux_desktop {

std::filesystem::path entry_program(const std::filesystem::path& exe) {
    // An install keeps the executable in <prefix>/lib/kiv with the command <prefix>/bin/kiv
    // linked to it: the entry names the command, which stays put when the layout behind it
    // changes with an upgrade.
    const auto dir = exe.parent_path();
    if (exe.filename() != "kiv" || dir.filename() != "kiv" || dir.parent_path().filename() != "lib")
        return exe;
    auto command = dir.parent_path().parent_path() / "bin" / "kiv";
    std::error_code ec;
    if (!std::filesystem::is_symlink(command, ec) || !std::filesystem::equivalent(command, exe, ec))
        return exe;
    return command;
}

std::expected<std::string, std::string> browser_entry_text(const std::filesystem::path& exe) {
    // A desktop entry is UTF-8 text: a path that isn't would be written as another path,
    // and the entry would start nothing.
    const std::string exe_text = exe.string();
    if (!g_utf8_validate(exe_text.data(), static_cast<gssize>(exe_text.size()), nullptr)) {
        g_autofree char* shown = g_strescape(exe_text.c_str(), nullptr);
        return std::unexpected("the program's path is not valid UTF-8 text, so a desktop entry "
                               "can't name it: " +
                               std::string(shown));
    }
    // The standard writes a % as %%, but GLib looks for the program before it undoes that,
    // finds none, and drops the entry: launchers built on it would never offer the browser.
    if (exe_text.find('%') != std::string::npos)
        return std::unexpected("the program's path holds a \"%\", which desktops built on GLib "
                               "can't start from a desktop entry: " +
                               exe_text + " (move the program to a folder without one)");
    return browser_desktop_entry(exe_text);
}

std::expected<std::filesystem::path, std::string>
write_browser_entry(const std::filesystem::path& exe,
                    const std::filesystem::path& applications_dir) {
    auto text = TRY(browser_entry_text(exe));
    if (g_mkdir_with_parents(applications_dir.c_str(), 0700) != 0)
        return std::unexpected(last_error_text());
    auto entry = applications_dir / std::string(kBrowserEntryName);
    TRY(replace_file(entry, text, std::filesystem::perms(0644)));

    // The cache of which entry handles which type; desktops without the tool read the
    // entries themselves, and a failed refresh leaves the entry valid.
    g_autofree char* tool = g_find_program_in_path("update-desktop-database");
    if (tool) {
        if (auto child = spawn_child(tool, {applications_dir.string()}))
            (*child)->wait();
    }
    return entry;
}

std::expected<void, std::string> open_default_apps_settings_for(std::string_view desktops) {
    for (const auto& argv : default_apps_settings_commands(desktops)) {
        g_autofree char* found = g_find_program_in_path(argv.front().c_str());
        if (!found)
            continue;
        return spawn_detached(found, {argv.begin() + 1, argv.end()});
    }
    if (desktops.empty())
        return std::unexpected("no default-applications settings program found: the desktop "
                               "is not known (XDG_CURRENT_DESKTOP is not set)");
    return std::unexpected("no default-applications settings program found for the desktop \"" +
                           std::string(desktops) + "\"");
}

} // namespace linux_desktop

std::expected<void, std::string> register_browser() {
    auto exe = TRY(executable_path());
    TRY(linux_desktop::write_browser_entry(linux_desktop::entry_program(exe),
                                           std::filesystem::path(g_get_user_data_dir()) /
                                               "applications"));
    return {};
}

std::expected<void, std::string> open_default_apps_settings() {
    const char* desktops = g_getenv("XDG_CURRENT_DESKTOP");
    return linux_desktop::open_default_apps_settings_for(desktops ? desktops : "");
}

} // namespace kiv::platform
