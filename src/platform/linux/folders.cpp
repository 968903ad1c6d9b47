/*
 * Linux answers for the program's standard folders, mostly taken from GLib's XDG lookups, with a
 * fallback path where a lookup comes back empty.
 */
#include "platform/folders.hpp"

#include <glib.h>

#include <cerrno>
#include <climits>
#include <unistd.h>

#include "platform/error.hpp"

namespace kiv::platform {

std::expected<std::filesystem::path, std::string> executable_path() {
    std::error_code ec;
    // /proc/self/exe is a link to the running binary, so reading it gives the binary's full path.
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::unexpected(display_text(ec.value()));
    return p;
}

std::optional<std::filesystem::path> local_data_dir() {
    const char* dir = g_get_user_data_dir();
    if (!dir || !*dir)
        return std::nullopt;
    return std::filesystem::path(dir);
}

std::filesystem::path user_temp_dir() {
    // $XDG_RUNTIME_DIR is the user's own (mode 0700); the shared temporary folder is only
    // the fallback for sessions that have none.
    const char* run = g_getenv("XDG_RUNTIME_DIR");
    // The runtime folder is used only when it is set, absolute and an existing folder.
    if (run && *run && g_path_is_absolute(run) && g_file_test(run, G_FILE_TEST_IS_DIR))
        return run;
    return g_get_tmp_dir();
}

std::filesystem::path download_dir() {
    const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (dir && *dir)
        return dir;
    // With no configured download folder, Downloads under the home folder is used.
    return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

} // namespace kiv::platform
