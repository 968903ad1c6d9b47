#include "bridge/program.hpp"

#include <memory>

#include "bridge/app_hooks.hpp"
#include "bridge/invoke_handler.hpp"
#include "bridge/tunnel.hpp"
#include "webviews/tab_views.hpp"

namespace kiv::bridge {

void install_program(shell::Shell& shell) {
    // Never destroyed: every tab view refers to it until the process ends, and no web view is
    // let go of after the engine has shut down at exit.
    auto* tabs = new webviews::TabViews(shell, {tunnel_socks_port, vpn_profile_dir()});
    auto table = std::make_shared<const std::vector<CommandEntry>>(
        command_table(*tabs, shell.config().tunnel_server_host));
    shell.set_invoke_handler([table](shell::Call& call) { return invoke_handler(*table, call); });
    shell.set_before_window_hook([tabs](shell::Shell&) { before_window(*tabs); });
    shell.set_setup_hook(setup_app);
}

} // namespace kiv::bridge
