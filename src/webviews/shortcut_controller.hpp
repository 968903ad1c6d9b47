#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <string>
#include <string_view>

namespace kiv::shell {
class AppHandle;
}

namespace kiv::webviews {

// Takes the browser's shortcut keys on a web view before its page sees them: a key
// controller in the capture phase matches the physical key (shortcut_command) and offers the
// command to on_command, which answers whether it takes it. A taken key goes no further:
// neither the page nor the toolkit's own bindings (Ctrl+Tab moves the focus) see its press or
// its release. Being native, it holds while the page is busy or its focus is in a frame, and
// no event a page makes can reach it.
// on_press, when given, hears every press first, taken or not (a user's input, which is what
// lets a page open one window).
void install_shortcut_keys(GtkWidget* view, std::function<bool(std::string_view cmd)> on_command,
                           std::function<void()> on_press = {});

// The mouse's back and forward buttons (8 and 9) on a web view, taken before its page sees
// them, as the commands "back" and "forward" offered to on_command; on_press, when given,
// hears every button's press first.
void install_history_buttons(GtkWidget* view, std::function<bool(std::string_view cmd)> on_command,
                             std::function<void()> on_press = {});

// The key bridge's report of a taken key: its log line and kiv-cmd with the view's label.
void send_key_command(shell::AppHandle& app, std::string_view cmd, std::string_view label);

// The interface's own document takes the other shortcuts itself, but the engine drops every
// other Ctrl+Tab and Ctrl+Shift+Tab on their way there (seen); so the interface's view takes
// those two natively, as a tab does, and sends them as kiv-cmd with its own label. The mouse's
// back and forward buttons, which its document never hears, go the same way.
void install_interface_tab_keys(shell::AppHandle& app, WebKitWebView* view, std::string label);

} // namespace kiv::webviews
