#include "bridge/app_hooks.hpp"

#include "bridge/startup.hpp"
#include "bridge/tunnel.hpp"
#include "bridge/tunnel_record.hpp"
#include "shell/main_window.hpp"
#include "webviews/ad_filter.hpp"
#include "webviews/link_drops.hpp"
#include "webviews/shortcut_controller.hpp"
#include "webviews/startup_tab.hpp"
#include "webviews/tab_views.hpp"

namespace kiv::bridge {

namespace {

// Without a compositor's blur, the window shows the tint that stands in for the dark
// translucent backdrop; under a compositor it shows through wherever the interface is clear.
constexpr const char* kBackdropCss =
    "window.kiv-main { background-color: rgba(20, 18, 16, 0.549); }";

} // namespace

void before_window(webviews::TabViews& tabs) {
    // Loaded while the window and the interface start, so that the first tab finds it ready.
    tabs.ad_filter().start();
    if (auto url = peek_startup_url_value())
        webviews::prepare_startup_tab(tabs, *url);
}

std::expected<void, std::string> setup_app(shell::Shell& shell) {
    GtkWindow* window = shell.main_gtk_window();
    if (!window)
        return std::unexpected("the window main does not exist");
    g_autoptr(GtkCssProvider) css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kBackdropCss, -1);
    gtk_style_context_add_provider_for_display(gtk_widget_get_display(GTK_WIDGET(window)),
                                               GTK_STYLE_PROVIDER(css),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    shell.on_window_event(on_main_window_event);
    if (auto* main = shell.main_window()) {
        webviews::install_interface_tab_keys(shell, main->interface_view(),
                                             shell.config().window.label);
        webviews::install_interface_link_drops(shell, main->interface_view());
    }
    // Only the primary instance gets here, so a tunnel that another window of ours still
    // runs is never taken for one left behind.
    end_left_behind_tunnel_child();
    on_tunnel_ended([&shell](const std::string& reason) {
        shell.run_on_main([&shell, reason] { shell.emit("kiv-vpn-ended", {{"reason", reason}}); });
    });
    return {};
}

void on_main_window_event(shell::WindowEvent event) {
    switch (event) {
    case shell::WindowEvent::CloseRequested:
    case shell::WindowEvent::Destroyed:
        stop_vpn();
        break;
    }
}

void on_second_instance(shell::Shell& shell, const std::vector<std::string>& args,
                        const std::string&) {
    if (auto url = startup_url_rule(args))
        // A second start in the first moments of the first one comes before the interface
        // listens; its address waits for it.
        shell.emit_when_heard("kiv-open-url", *url);
    if (auto* w = shell.window(shell.config().window.label)) {
        (void)w->unminimize();
        (void)w->set_focus();
    }
}

} // namespace kiv::bridge
