#include "platform/open_path.hpp"

#include <gdk/gdk.h>
#include <gio/gio.h>

#include <memory>

#include <sys/stat.h>

#include "platform/error.hpp"

namespace kiv::platform {

namespace {

// How long the file manager may take to answer before the folder is opened instead.
constexpr int kShowItemsTimeoutMs = 5000;

GAppLaunchContext* display_launch_context() {
    // With the display's launch context the started program gets the startup notification
    // and activation token, so the window manager lets it come to the front.
    if (GdkDisplay* display = gdk_display_get_default())
        return G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display));
    return nullptr;
}

std::expected<void, std::string> launch_default(GFile* file) {
    g_autofree char* uri = g_file_get_uri(file);
    g_autoptr(GAppLaunchContext) context = display_launch_context();
    g_autoptr(GError) error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri, context, &error))
        return std::unexpected(std::string(error->message));
    return {};
}

std::expected<void, std::string> check_exists(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return std::unexpected(last_error_text());
    return {};
}

// One reveal on its way through the bus and, failing that, the folder's default program.
struct Reveal {
    Reveal(GFile* f, Revealed d) : file(f), done(std::move(d)) {}
    ~Reveal() { g_object_unref(file); }
    Reveal(const Reveal&) = delete;
    Reveal& operator=(const Reveal&) = delete;

    GFile* file;
    Revealed done;
};

void open_parent_folder(std::unique_ptr<Reveal> reveal) {
    // No file manager answered: the folder that holds the item is the next best thing.
    g_autoptr(GFile) parent = g_file_get_parent(reveal->file);
    g_autofree char* uri = g_file_get_uri(parent ? parent : reveal->file);
    g_autoptr(GAppLaunchContext) context = display_launch_context();
    g_app_info_launch_default_for_uri_async(
        uri, context, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
            g_autoptr(GError) error = nullptr;
            if (!g_app_info_launch_default_for_uri_finish(result, &error))
                return reveal->done(std::unexpected(std::string(error->message)));
            reveal->done({});
        },
        reveal.release());
}

void on_shown(GObject* bus, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    if (!reply)
        return open_parent_folder(std::move(reveal));
    reveal->done({});
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
    g_autoptr(GDBusConnection) bus = g_bus_get_finish(result, nullptr);
    if (!bus)
        return open_parent_folder(std::move(reveal));
    g_autofree char* uri = g_file_get_uri(reveal->file);
    const char* uris[] = {uri, nullptr};
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems",
                           g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           kShowItemsTimeoutMs, nullptr, on_shown, reveal.release());
}

} // namespace

std::expected<void, std::string> open_path(const std::string& path) {
    if (auto exists = check_exists(path); !exists)
        return exists;
    // A file URI carries the whole path as one item, whatever characters the name holds.
    g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
    return launch_default(file);
}

void reveal_path(const std::string& path, Revealed done) {
    if (auto exists = check_exists(path); !exists)
        return done(std::unexpected(exists.error()));
    // The bus and the file manager may each take a while to answer (the file manager up to
    // the time-out): nothing here waits for them on the caller's thread.
    auto reveal = std::make_unique<Reveal>(g_file_new_for_path(path.c_str()), std::move(done));
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, reveal.release());
}

} // namespace kiv::platform
