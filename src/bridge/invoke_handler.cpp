/*
 * Builds the table of named commands the interface may call, and sends a call to the entry whose
 * name matches. Each entry pairs a name with a body and says whether invoke_handler runs it
 * directly or hands it to spawn_task as a task. Several bodies hold tabs by reference, so tabs
 * must outlive the table. vpn_start keeps its own copy of the tunnel host, taken when the table is
 * built.
 */
#include "bridge/invoke_handler.hpp"

#include "bridge/system_commands.hpp"
#include "bridge/tunnel.hpp"
#include "shell/tasks.hpp"
#include "webviews/tab_commands.hpp"
#include "webviews/tab_views.hpp"
#include "webviews/translate_popup.hpp"
#include "webviews/ui_popup.hpp"

namespace kiv::bridge {

std::vector<CommandEntry> command_table(webviews::TabViews& tabs, std::string tunnel_server_host) {
    // Adapts a tab command that takes TabViews into a body that takes only the call, capturing
    // tabs by reference.
    auto on_tabs = [&tabs](void (*body)(webviews::TabViews&, shell::Call)) {
        return [&tabs, body](shell::Call call) {
            body(tabs, std::move(call));
        };
    };
    return {
        {"win_minimize", false, win_minimize},
        {"win_toggle_maximize", false, win_toggle_maximize},
        {"win_close", false, win_close},
        {"set_adblock", false,
         [&tabs](shell::Call call) {
             set_adblock(tabs.settings(), std::move(call));
         }},
        {"webview_exists", false, webview_exists},
        {"register_browser", false, register_browser},
        {"open_default_apps_settings", false, open_default_apps_settings},
        {"open_path", false, open_path},
        {"reveal_path", false, reveal_path},
        {"take_startup_url", false, take_startup_url},
        {"vpn_stop", false, vpn_stop},
        {"vpn_start", true,
         [host = std::move(tunnel_server_host)](shell::Call call) {
             // The host was captured when the table was built, so a later change to the
             // configuration does not reach vpn_start.
             vpn_start(host, std::move(call));
         }},
        {"webview_create", true, on_tabs(webviews::webview_create)},
        {"webview_navigate", true, on_tabs(webviews::webview_navigate)},
        {"webview_set_bounds", true, webviews::webview_set_bounds},
        {"webview_set_zoom", true, webviews::webview_set_zoom},
        {"webview_eval", true, webviews::webview_eval},
        {"webview_destroy", true, webviews::webview_destroy},
        {"webview_focus", true, webviews::webview_focus},
        {"clear_browsing_data", true, on_tabs(webviews::clear_browsing_data)},
        {"set_color_scheme", false, webviews::set_color_scheme},
        {"ui_popup_open", true, webviews::ui_popup_open},
        {"ui_popup_close", true, webviews::ui_popup_close},
        {"translate_popup_open", true, webviews::translate_popup_open},
        {"translate_popup_close", true, webviews::translate_popup_close},
    };
}

bool invoke_handler(std::span<const CommandEntry> table, shell::Call& call) {
    // Linear scan in table order; if a name appears twice, only the first entry ever runs.
    for (const auto& entry : table) {
        if (entry.name != call.name)
            continue;
        if (entry.async) {
            // The call is moved into the task, so the caller's call is left moved-from. The body
            // is copied, so the task does not depend on the table staying alive.
            shell::spawn_task(
                [body = entry.body, c = std::move(call)]() mutable { body(std::move(c)); });
        } else {
            entry.body(std::move(call));
        }
        return true;
    }
    // For an unknown name the call was never moved, so the caller can still answer it some other
    // way.
    return false;
}

} // namespace kiv::bridge
