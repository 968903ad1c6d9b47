#pragma once

#include "shell/call.hpp"

namespace kiv::webviews {
struct TabSettings;
}

namespace kiv::bridge {

// The synchronous commands: each runs on the main thread and answers before it returns,
// except reveal_path, which answers from the main loop once the file manager has.
void set_adblock(webviews::TabSettings& settings, shell::Call call);
void webview_exists(shell::Call call);
void register_browser(shell::Call call);
void open_default_apps_settings(shell::Call call);
void open_path(shell::Call call);
void reveal_path(shell::Call call);
void take_startup_url(shell::Call call);
void vpn_stop(shell::Call call);

} // namespace kiv::bridge
