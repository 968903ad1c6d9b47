#include "shell/app_icon.hpp"

#include <gtk/gtk.h>

#include <filesystem>
#include <vector>

#include "platform/folders.hpp"

namespace kiv::shell {

namespace {

// The build draws its icons into icons/ beside the executable; an install tree keeps the
// executable in <prefix>/lib/kiv and the icons in <prefix>/share/icons.
std::vector<std::filesystem::path> icon_folders(const std::filesystem::path& exe_dir) {
    return {exe_dir / "icons", exe_dir / ".." / ".." / "share" / "icons"};
}

} // namespace

void use_app_icon(const std::string& icon_name) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return;
    GtkIconTheme* theme = gtk_icon_theme_get_for_display(display);
    if (!gtk_icon_theme_has_icon(theme, icon_name.c_str())) {
        if (auto exe = platform::executable_path()) {
            for (const auto& dir : icon_folders(exe->parent_path())) {
                std::error_code ec;
                if (std::filesystem::is_directory(dir, ec))
                    gtk_icon_theme_add_search_path(theme, dir.c_str());
            }
        }
    }
    gtk_window_set_default_icon_name(icon_name.c_str());
}

} // namespace kiv::shell
