/*
 * Restarts or ends the process on request. Restart first checks that the executable can run, then
 * stops the tunnel. Next it asks the session bus to release the application's single-instance
 * name. Only when the bus answers or times out does it replace the process image. If that
 * replacement returns, the name is requested back and the call is rejected with the error. Exit
 * stops the tunnel and ends the process at once. Bus calls are asynchronous, so the main loop
 * keeps running while they wait.
 */
#include "shell/plugins/process_control.hpp"

#include <functional>
#include <memory>

#include "base/try.hpp"
#include "platform/folders.hpp"
#include "platform/process.hpp"
#include "shell/plugins/call_util.hpp"

namespace kiv::shell::plugins {

namespace {

// Bounds each bus round trip; once it expires the callback reports failure and restart goes on
// anyway.
constexpr int kBusTimeoutMs = 2000;
// With this RequestName flag, the bus refuses the request instead of queueing it when another
// process already owns the name.
constexpr guint32 kNameDoNotQueue = 4;

// Returns a connection only for a registered primary instance with an application id, writing that
// id to *id. Null means there is no name of ours on a bus.
GDBusConnection* primary_connection(GApplication* app, const char** id) {
    if (!app || !g_application_get_is_registered(app) || g_application_get_is_remote(app))
        return nullptr;
    *id = g_application_get_application_id(app);
    return *id ? g_application_get_dbus_connection(app) : nullptr;
}

// A call to the bus daemon whose answer comes back on the main loop; the loop runs on
// meanwhile, however long the bus takes (up to the time-out).
void call_bus(GDBusConnection* bus, const char* method, GVariant* args,
              std::function<void(bool)> done) {
    auto* held = new std::function<void(bool)>(std::move(done));
    g_dbus_connection_call(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method, args,
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(bool)>> done(
                static_cast<std::function<void(bool)>*>(data));
            g_autoptr(GError) error = nullptr;
            // done gets true when any reply came back, and false on error or time-out; the
            // returned value itself is not read.
            g_autoptr(GVariant) r =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            (*done)(r != nullptr);
        },
        held);
}

void request_name_again(GApplication* app) {
    const char* id = nullptr;
    GDBusConnection* bus = primary_connection(app, &id);
    if (!bus)
        return;
    // The answer is ignored: if the name can't be reclaimed there is nothing more to do.
    call_bus(bus, "RequestName", g_variant_new("(su)", id, kNameDoNotQueue), [](bool) {});
}

} // namespace

void release_application_name(GApplication* app, std::function<void(bool)> done) {
    const char* id = nullptr;
    GDBusConnection* bus = primary_connection(app, &id);
    // With no name held, the name counts as free and done runs right away instead of on a later
    // loop turn.
    if (!bus)
        return done(true);
    call_bus(bus, "ReleaseName", g_variant_new("(s)", id), std::move(done));
}

ProcessControl::Options ProcessControl::defaults(std::function<void()> stop_tunnel) {
    Options o;
    if (auto exe = platform::executable_path())
        o.executable = *exe;
    o.stop_tunnel = std::move(stop_tunnel);
    return o;
}

ProcessControl::ProcessControl(Options options) : m_options(std::move(options)) {}

void ProcessControl::restart(Call call) {
    on_main_loop(std::move(call), [this](Call& c) {
        const std::string exe = m_options.executable.string();
        if (exe.empty())
            return c.reply.reject("can't restart: the program's own path is unknown");
        // Checked before anything is given up, so a refusal leaves the program as it was.
        if (auto runnable = platform::check_runnable(exe); !runnable)
            return c.reply.reject("can't restart " + exe + ": " + runnable.error());
        if (m_options.stop_tunnel)
            m_options.stop_tunnel();

        GApplication* app =
            m_options.application ? m_options.application : g_application_get_default();
        // The release result is ignored, so the exec is attempted whether or not the bus gave the
        // name up.
        release_application_name(app, [this, app, exe, reply = c.reply](bool) mutable {
            // replace_process returns only when the exec failed. A successful exec leaves the call
            // unanswered, so the reject below is reached only on failure.
            const std::string error = platform::replace_process(exe, m_options.args);
            request_name_again(app);
            reply.reject("can't restart " + exe + ": " + error);
        });
    });
}

void ProcessControl::exit(Call call) {
    on_main_loop(std::move(call), [this](Call& c) {
        // The exit code is masked to its low byte, so 257 becomes 1; a missing code means 0.
        auto code = TRY_OR(c.reply.reject, integer_arg(c, "code"));
        if (m_options.stop_tunnel)
            m_options.stop_tunnel();
        // No static destructors run behind the main loop's back: everything that must
        // outlive the process (cookies, the tunnel) has been written or stopped.
        platform::exit_now(static_cast<int>(code.value_or(0) & 0xFF));
    });
}

} // namespace kiv::shell::plugins
