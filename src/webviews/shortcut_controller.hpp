#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string_view>

namespace kiv::webviews {

// Takes the browser's shortcut keys on a web view before its page sees them: a key
// controller in the capture phase matches the physical key (shortcut_command) and offers the
// command to on_command, which answers whether it takes it. A taken key goes no further:
// neither the page nor the toolkit's own bindings (Ctrl+Tab moves the focus) see its press or
// its release. Being native, it holds while the page is busy or its focus is in a frame, and
// no event a page makes can reach it.
void install_shortcut_keys(GtkWidget* view, std::function<bool(std::string_view cmd)> on_command);

} // namespace kiv::webviews
