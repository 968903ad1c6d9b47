/*
 * Fills the shell's command table with the program's own commands, each name mapped to a handler
 * that takes a shell::Call and answers through its reply. Handlers that need the shared tab state
 * reach it through captured references to tabs, and vpn_start owns a moved copy of the tunnel
 * server host. Entries given Runs::AsTask run as tasks rather than on the main thread, while the
 * others run on the main thread as their call arrives.
 */
#include "bridge/program_commands.hpp"

#include "bridge/system_commands.hpp"
#include "bridge/tunnel.hpp"
#include "webviews/tab_commands.hpp"
#include "webviews/tab_views.hpp"
#include "webviews/translate_popup.hpp"
#include "webviews/ui_popup.hpp"

namespace kiv::bridge {

void add_program_commands(shell::CommandTable& table, webviews::TabViews& tabs,
                          std::string tunnel_server_host) {
    using shell::Runs;
    // Turns a function taking TabViews and a Call into a handler taking only the Call, with tabs
    // captured by reference; tabs must outlive the table, which install_program keeps by never
    // freeing it.
    auto on_tabs = [&tabs](void (*body)(webviews::TabViews&, shell::Call)) {
        return [&tabs, body](shell::Call call) {
            body(tabs, std::move(call));
        };
    };
    // set_adblock needs only the settings inside tabs, so it gets its own lambda instead of
    // on_tabs.
    table.add("set_adblock",
              [&tabs](shell::Call call) { set_adblock(tabs.settings(), std::move(call)); });
    table.add("webview_exists", webview_exists);
    table.add("register_browser", register_browser);
    table.add("open_default_apps_settings", open_default_apps_settings);
    table.add("open_path", open_path);
    table.add("reveal_path", reveal_path);
    table.add("take_startup_url", take_startup_url);
    table.add("vpn_stop", vpn_stop);
    // The host is moved into the closure, so the command keeps its own copy after this function
    // returns; the parameter is taken by value for this.
    table.add(
        "vpn_start",
        [host = std::move(tunnel_server_host)](shell::Call call) {
            vpn_start(host, std::move(call));
        },
        Runs::AsTask);
    table.add("webview_create", on_tabs(webviews::webview_create), Runs::AsTask);
    table.add("webview_navigate", on_tabs(webviews::webview_navigate), Runs::AsTask);
    // These handlers take only the Call, so they are added as they stand, without tabs.
    table.add("webview_set_bounds", webviews::webview_set_bounds, Runs::AsTask);
    table.add("webview_set_zoom", webviews::webview_set_zoom, Runs::AsTask);
    table.add("webview_eval", webviews::webview_eval, Runs::AsTask);
    table.add("webview_go_back", webviews::webview_go_back, Runs::AsTask);
    table.add("webview_go_forward", webviews::webview_go_forward, Runs::AsTask);
    table.add("webview_reload", webviews::webview_reload, Runs::AsTask);
    table.add("webview_stop", webviews::webview_stop, Runs::AsTask);
    table.add("webview_print", webviews::webview_print, Runs::AsTask);
    table.add("webview_end_process", webviews::webview_end_process, Runs::AsTask);
    table.add("permission_answer", webviews::permission_answer, Runs::AsTask);
    table.add("download_cancel", webviews::download_cancel, Runs::AsTask);
    table.add("webview_destroy", webviews::webview_destroy, Runs::AsTask);
    table.add("webview_focus", webviews::webview_focus, Runs::AsTask);
    table.add("clear_browsing_data", on_tabs(webviews::clear_browsing_data), Runs::AsTask);
    table.add("set_color_scheme", webviews::set_color_scheme);
    table.add("ui_popup_open", webviews::ui_popup_open, Runs::AsTask);
    table.add("ui_popup_close", webviews::ui_popup_close, Runs::AsTask);
    table.add("translate_popup_open", webviews::translate_popup_open, Runs::AsTask);
    table.add("translate_popup_close", webviews::translate_popup_close, Runs::AsTask);
}

} // namespace kiv::bridge
