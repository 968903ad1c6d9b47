#include "bridge/invoke_handler.hpp"

#include <array>

#include "bridge/system_commands.hpp"
#include "bridge/tunnel.hpp"
#include "shell/shell.hpp"
#include "shell/tasks.hpp"
#include "webviews/tab_commands.hpp"
#include "webviews/translate_popup.hpp"
#include "webviews/ui_popup.hpp"

namespace kiv::bridge {

namespace {

constexpr std::array kCommands = {
    CommandEntry{"win_minimize", false, win_minimize},
    CommandEntry{"win_toggle_maximize", false, win_toggle_maximize},
    CommandEntry{"win_close", false, win_close},
    CommandEntry{"set_adblock", false, set_adblock},
    CommandEntry{"webview_exists", false, webview_exists},
    CommandEntry{"register_browser", false, register_browser},
    CommandEntry{"open_default_apps_settings", false, open_default_apps_settings},
    CommandEntry{"open_path", false, open_path},
    CommandEntry{"reveal_path", false, reveal_path},
    CommandEntry{"take_startup_url", false, take_startup_url},
    CommandEntry{"vpn_stop", false, vpn_stop},
    CommandEntry{"vpn_start", true,
                 [](shell::Call call) {
                     const auto& host = shell::Shell::from(*call.app).config().tunnel_server_host;
                     vpn_start(host, std::move(call));
                 }},
    CommandEntry{"webview_create", true, webviews::webview_create},
    CommandEntry{"webview_navigate", true, webviews::webview_navigate},
    CommandEntry{"webview_set_bounds", true, webviews::webview_set_bounds},
    CommandEntry{"webview_set_zoom", true, webviews::webview_set_zoom},
    CommandEntry{"webview_eval", true, webviews::webview_eval},
    CommandEntry{"webview_destroy", true, webviews::webview_destroy},
    CommandEntry{"webview_focus", true, webviews::webview_focus},
    CommandEntry{"clear_browsing_data", true, webviews::clear_browsing_data},
    CommandEntry{"set_color_scheme", false, webviews::set_color_scheme},
    CommandEntry{"ui_popup_open", true, webviews::ui_popup_open},
    CommandEntry{"ui_popup_close", true, webviews::ui_popup_close},
    CommandEntry{"translate_popup_open", true, webviews::translate_popup_open},
    CommandEntry{"translate_popup_close", true, webviews::translate_popup_close},
};

} // namespace

std::span<const CommandEntry> command_table() {
    return kCommands;
}

bool invoke_handler(shell::Call& call) {
    for (const auto& entry : kCommands) {
        if (entry.name != call.name)
            continue;
        if (entry.async) {
            shell::spawn_task(
                [body = entry.body, c = std::move(call)]() mutable { body(std::move(c)); });
        } else {
            entry.body(std::move(call));
        }
        return true;
    }
    return false;
}

} // namespace kiv::bridge
