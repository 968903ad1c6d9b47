#include "bridge/program.hpp"

#include "bridge/app_hooks.hpp"
#include "bridge/program_commands.hpp"
#include "bridge/tunnel.hpp"
#include "webviews/tab_views.hpp"

namespace kiv::bridge {

void install_program(shell::Shell& shell) {
    // Never destroyed: every tab view refers to it until the process ends, and no web view is
    // let go of after the engine has shut down at exit.
    auto* tabs = new webviews::TabViews(shell, {tunnel_socks_port, vpn_profile_dir()});
    add_program_commands(shell.commands(), *tabs, shell.config().tunnel_server_host);
    shell.set_before_window_hook([tabs](shell::Shell&) { before_window(*tabs); });
    shell.set_setup_hook(setup_app);
}

} // namespace kiv::bridge
