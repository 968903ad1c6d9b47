/*
 * Adds native capture-phase controllers that take shortcut keys and the mouse's history buttons
 * before the page sees them. Each controller's callbacks get a heap copy of the two handlers,
 * owned by the signal connection. on_press hears every event first. on_command then decides
 * whether the command is taken, and only a taken one stops the event. install_interface_tab_keys
 * joins both controllers to send_key_command for the interface's own view.
 */
#include "webviews/shortcut_controller.hpp"

#include "shell/app_handle.hpp"
#include "webviews/shortcut_keys.hpp"
#include "webviews/tab_log.hpp"
#include "webviews/tab_payloads.hpp"

namespace kiv::webviews {

namespace {

// The callbacks given to one controller. on_press may be empty, but on_command is called without a
// check, so it must be set.
struct Handlers {
    std::function<bool(std::string_view)> on_command;
    std::function<void()> on_press;
};

// The mouse buttons that step through the history, as X11 and Wayland number them.
constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

// Moves the handlers to the heap for the connection's lifetime. The closure's destroy notify
// deletes them.
template <class Fn>
void connect_handlers(GObject* controller, const char* signal, Fn fn, Handlers handlers) {
    g_signal_connect_data(
        controller, signal, G_CALLBACK(fn), new Handlers(std::move(handlers)),
        +[](gpointer data, GClosure*) { delete static_cast<Handlers*>(data); }, GConnectFlags(0));
}

gboolean on_key_pressed(GtkEventControllerKey*, guint, guint keycode, GdkModifierType state,
                        gpointer data) {
    auto& handlers = *static_cast<Handlers*>(data);
    if (handlers.on_press)
        handlers.on_press();
    // The chord is built from the hardware keycode, not the keyval, so the match follows the key's
    // place on the keyboard.
    KeyChord chord{keycode, (state & GDK_CONTROL_MASK) != 0, (state & GDK_META_MASK) != 0,
                   (state & GDK_ALT_MASK) != 0, (state & GDK_SHIFT_MASK) != 0};
    auto cmd = shortcut_command(chord);
    // An unknown key, or a command that on_command declines, propagates to the page unchanged.
    if (!cmd || !handlers.on_command(*cmd))
        return GDK_EVENT_PROPAGATE;
    return GDK_EVENT_STOP;
}

void on_button_pressed(GtkGestureClick* gesture, int, double, double, gpointer data) {
    auto& handlers = *static_cast<Handlers*>(data);
    if (handlers.on_press)
        handlers.on_press();
    guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
    const char* cmd = button == kBackButton      ? "back"
                      : button == kForwardButton ? "forward"
                                                 : nullptr;
    // Any other button is the page's: the gesture lets go of it at once.
    if (!cmd || !handlers.on_command(cmd)) {
        // Denying the sequence hands the press back to the page at once, so ordinary clicks are
        // not held by this gesture.
        gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_DENIED);
        return;
    }
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
}

} // namespace

void install_shortcut_keys(GtkWidget* view, std::function<bool(std::string_view cmd)> on_command,
                           std::function<void()> on_press) {
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    connect_handlers(G_OBJECT(keys), "key-pressed", on_key_pressed,
                     {std::move(on_command), std::move(on_press)});
    gtk_widget_add_controller(view, keys);
}

void install_history_buttons(GtkWidget* view, std::function<bool(std::string_view cmd)> on_command,
                             std::function<void()> on_press) {
    GtkGesture* click = gtk_gesture_click_new();
    // Every button: the presses of the others are counted, then let go.
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), 0);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(click), GTK_PHASE_CAPTURE);
    connect_handlers(G_OBJECT(click), "pressed", on_button_pressed,
                     {std::move(on_command), std::move(on_press)});
    gtk_widget_add_controller(view, GTK_EVENT_CONTROLLER(click));
}

void send_key_command(shell::AppHandle& app, std::string_view cmd, std::string_view label) {
    // The log line is written before the event is emitted, for every taken key or button.
    write_log_line(cmd_bridge_line(cmd, label));
    app.emit("kiv-cmd", cmd_payload(cmd, label));
}

void install_interface_tab_keys(shell::AppHandle& app, WebKitWebView* view, std::string label) {
    // Only the two tab-cycling commands are taken here. Every other shortcut returns false, so the
    // interface's document still receives it. app is captured by reference and must outlive the
    // view, while label is copied into each callback.
    install_shortcut_keys(GTK_WIDGET(view), [&app, label](std::string_view cmd) {
        if (cmd != "next-tab" && cmd != "prev-tab")
            return false;
        send_key_command(app, cmd, label);
        return true;
    });
    // Back and forward are always taken, because the document never hears these buttons.
    install_history_buttons(GTK_WIDGET(view), [&app, label](std::string_view cmd) {
        send_key_command(app, cmd, label);
        return true;
    });
}

} // namespace kiv::webviews
