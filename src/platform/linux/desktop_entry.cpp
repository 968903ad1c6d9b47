#include "platform/linux/desktop_entry.hpp"

#include <algorithm>
#include <cctype>

namespace kiv::platform::linux_desktop {

std::string desktop_exec_argument(std::string_view arg) {
    // Quoting the whole argument is always allowed, so every reserved character is
    // covered without listing them. Inside the quotes ", `, $ and \ take a backslash;
    // % is the start of a field code, so a literal one is doubled.
    std::string quoted = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';

    // Readers undo the key file's string escapes before they parse the quotes, so those
    // escapes go on last.
    std::string value;
    for (char c : quoted) {
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\r':
            value += "\\r";
            break;
        default:
            value += c;
        }
    }
    return value;
}

std::string browser_desktop_entry(std::string_view exe_path) {
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Version=1.4\n"
                       "Name=Kiv\n"
                       "GenericName=Web Browser\n"
                       "Comment=Kiv — тихий браузер, построенный вокруг фокуса\n"
                       "Icon=com.kiv.browser\n"
                       "Exec=";
    text += desktop_exec_argument(exe_path);
    text += " %u\n"
            "Terminal=false\n"
            "StartupNotify=true\n"
            "Categories=Network;WebBrowser;\n"
            "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n";
    return text;
}

namespace {

struct DesktopSettings {
    std::string_view desktop;
    std::vector<std::string> argv;
};

// Newer program names first: a machine that keeps both runs the current one.
const std::vector<DesktopSettings>& settings_table() {
    static const std::vector<DesktopSettings> table = {
        {"GNOME", {"gnome-control-center", "default-apps"}},
        {"KDE", {"systemsettings", "kcm_componentchooser"}},
        {"KDE", {"systemsettings5", "componentchooser"}},
        {"KDE", {"kcmshell6", "kcm_componentchooser"}},
        {"KDE", {"kcmshell5", "componentchooser"}},
        {"XFCE", {"xfce4-mime-settings"}},
        {"XFCE", {"exo-preferred-applications"}},
        {"MATE", {"mate-default-applications-properties"}},
        {"X-Cinnamon", {"cinnamon-settings", "default"}},
        {"Cinnamon", {"cinnamon-settings", "default"}},
        {"LXQt", {"lxqt-config-file-associations"}},
        {"LXDE", {"lxsession-default-apps"}},
    };
    return table;
}

bool same_name(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

} // namespace

std::vector<std::vector<std::string>> default_apps_settings_commands(std::string_view desktops) {
    std::vector<std::vector<std::string>> commands;
    while (!desktops.empty()) {
        auto colon = desktops.find(':');
        auto name = desktops.substr(0, colon);
        desktops =
            colon == std::string_view::npos ? std::string_view{} : desktops.substr(colon + 1);
        for (const auto& row : settings_table()) {
            if (same_name(row.desktop, name) &&
                std::ranges::find(commands, row.argv) == commands.end())
                commands.push_back(row.argv);
        }
    }
    return commands;
}

} // namespace kiv::platform::linux_desktop
