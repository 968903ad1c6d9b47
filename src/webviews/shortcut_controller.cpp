#include "webviews/shortcut_controller.hpp"

#include "shell/app_handle.hpp"
#include "webviews/shortcut_keys.hpp"
#include "webviews/tab_log.hpp"
#include "webviews/tab_payloads.hpp"

namespace kiv::webviews {

namespace {

using OnCommand = std::function<bool(std::string_view)>;

gboolean on_key_pressed(GtkEventControllerKey*, guint, guint keycode, GdkModifierType state,
                        gpointer data) {
    KeyChord chord{keycode, (state & GDK_CONTROL_MASK) != 0, (state & GDK_META_MASK) != 0,
                   (state & GDK_ALT_MASK) != 0, (state & GDK_SHIFT_MASK) != 0};
    auto cmd = shortcut_command(chord);
    if (!cmd || !(*static_cast<OnCommand*>(data))(*cmd))
        return GDK_EVENT_PROPAGATE;
    return GDK_EVENT_STOP;
}

} // namespace

void install_shortcut_keys(GtkWidget* view, std::function<bool(std::string_view cmd)> on_command) {
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect_data(
        keys, "key-pressed", G_CALLBACK(on_key_pressed), new OnCommand(std::move(on_command)),
        +[](gpointer data, GClosure*) { delete static_cast<OnCommand*>(data); }, GConnectFlags(0));
    gtk_widget_add_controller(view, keys);
}

void send_key_command(shell::AppHandle& app, std::string_view cmd, std::string_view label) {
    write_log_line(cmd_bridge_line(cmd, label));
    app.emit("kiv-cmd", cmd_payload(cmd, label));
}

void install_interface_tab_keys(shell::AppHandle& app, WebKitWebView* view, std::string label) {
    install_shortcut_keys(GTK_WIDGET(view), [&app, label = std::move(label)](std::string_view cmd) {
        if (cmd != "next-tab" && cmd != "prev-tab")
            return false;
        send_key_command(app, cmd, label);
        return true;
    });
}

} // namespace kiv::webviews
