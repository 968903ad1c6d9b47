#include "lib/plugins.hpp"

#include "bridge/app_hooks.hpp"
#include "shell/secret_store.hpp"
#include "shell/single_instance.hpp"

namespace kiv {

std::vector<std::unique_ptr<shell::Plugin>> shell_plugins() {
    std::vector<std::unique_ptr<shell::Plugin>> plugins;
    plugins.push_back(shell::single_instance_plugin(bridge::on_second_instance));
    plugins.push_back(shell::secret_store_plugin());
    return plugins;
}

} // namespace kiv
