#include "platform/open_path.hpp"

#include <gdk/gdk.h>
#include <gio/gio.h>

#include <sys/stat.h>

#include "platform/error.hpp"

namespace kiv::platform {

namespace {

// How long the file manager may take to answer before the folder is opened instead.
constexpr int kShowItemsTimeoutMs = 5000;

std::expected<void, std::string> launch_default(GFile* file) {
    g_autofree char* uri = g_file_get_uri(file);
    // With the display's launch context the started program gets the startup notification
    // and activation token, so the window manager lets it come to the front.
    g_autoptr(GdkAppLaunchContext) context = nullptr;
    if (GdkDisplay* display = gdk_display_get_default())
        context = gdk_display_get_app_launch_context(display);
    g_autoptr(GError) error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri, G_APP_LAUNCH_CONTEXT(context), &error))
        return std::unexpected(std::string(error->message));
    return {};
}

std::expected<void, std::string> check_exists(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return std::unexpected(last_error_text());
    return {};
}

bool show_items(GFile* file) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus)
        return false;
    g_autofree char* uri = g_file_get_uri(file);
    const char* uris[] = {uri, nullptr};
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr, &error);
    return reply != nullptr;
}

} // namespace

std::expected<void, std::string> open_path(const std::string& path) {
    if (auto exists = check_exists(path); !exists)
        return exists;
    // A file URI carries the whole path as one item, whatever characters the name holds.
    g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
    return launch_default(file);
}

std::expected<void, std::string> reveal_path(const std::string& path) {
    if (auto exists = check_exists(path); !exists)
        return exists;
    g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
    if (show_items(file))
        return {};
    // No file manager on the bus: the folder that holds the item is the next best thing.
    g_autoptr(GFile) parent = g_file_get_parent(file);
    return launch_default(parent ? parent : file);
}

} // namespace kiv::platform
