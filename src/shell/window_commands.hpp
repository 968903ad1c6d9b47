#pragma once

#include <string>

#include "shell/command_table.hpp"

namespace kiv::shell {

// Every window command, in one place. The title bar's (window.minimize, window.close,
// window.set_focus, window.toggle_maximize, window.internal_toggle_maximize for its drag
// region's double click, window.start_dragging, window.is_maximized) act on the window named
// by the optional `label`, main_label when there is none, and answer "window not found" without
// it. The program's window buttons (win_minimize, win_toggle_maximize, win_close) act on the
// calling window and answer "window '<label>' not found" without it. Both answer the window's
// own error when it can no longer be reached.
void add_window_commands(CommandTable& table, std::string main_label);

} // namespace kiv::shell
