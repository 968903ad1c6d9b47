#include "webviews/shortcut_controller.hpp"

#include "webviews/shortcut_keys.hpp"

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

} // namespace kiv::webviews
