#pragma once

#include <expected>
#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace kiv::webviews {
class TabViews;
}

namespace kiv::bridge {

// Starts loading the start-up URL in a tab of its own, before the window and the interface
// that later takes it over are built.
void before_window(webviews::TabViews& tabs);

// Gives the window `main` its backdrop and its close handler.
std::expected<void, std::string> setup_app(shell::Shell& shell);

// Stops the tunnel when `main` is asked to close and when it goes; never prevents the close.
void on_main_window_event(shell::WindowEvent event);

// A later start of the program: its web address becomes `kiv-open-url`, and `main` comes
// back from the taskbar and to the front.
void on_second_instance(shell::Shell& shell, const std::vector<std::string>& args,
                        const std::string& cwd);

} // namespace kiv::bridge
