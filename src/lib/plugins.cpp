/*
 * Builds the shell's plugin list in this order, with ownership passed to the caller through
 * unique_ptr.
 */
#include "lib/plugins.hpp"

#include "bridge/app_hooks.hpp"
#include "bridge/tunnel.hpp"
#include "shell/plugins/plugins.hpp"
#include "shell/secret_store.hpp"
#include "shell/single_instance.hpp"

namespace kiv {

std::vector<std::unique_ptr<shell::Plugin>> shell_plugins() {
    std::vector<std::unique_ptr<shell::Plugin>> plugins;
    // The single-instance plugin gets bridge::on_second_instance as its callback.
    plugins.push_back(shell::single_instance_plugin(bridge::on_second_instance));
    plugins.push_back(shell::plugins::opener_plugin());
    plugins.push_back(shell::plugins::http_fetch_plugin());
    plugins.push_back(shell::plugins::updater_plugin());
    // The process plugin is handed stop_vpn, which takes the tunnel child out of its slot, ends it
    // and waits for it.
    plugins.push_back(shell::plugins::process_plugin(bridge::stop_vpn));
    plugins.push_back(shell::secret_store_plugin());
    return plugins;
}

} // namespace kiv
