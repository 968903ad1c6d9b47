/*
 * Starts the program: the command-line arguments set the startup URL, then the configuration is
 * built and optionally adjusted. The shell then gets the interface assets, the plug-ins and the
 * program bridge, an optional hook runs, and the shell takes over the main thread. The shorter
 * overloads pass empty callbacks to the full one.
 */
#include "lib/run.hpp"

#include <string>
#include <vector>

#include "base/log.hpp"
#include "bridge/program.hpp"
#include "bridge/startup.hpp"
#include "lib/plugins.hpp"
#include "manifest/assets.hpp"
#include "manifest/config.hpp"
#include "shell/shell.hpp"

namespace kiv {

int run(int argc, char** argv) {
    return run(argc, argv, {});
}

int run(int argc, char** argv, const std::function<void(shell::Shell&)>& before_start) {
    return run(argc, argv, {}, before_start);
}

int run(int argc, char** argv, const std::function<void(manifest::AppConfig&)>& adjust_config,
        const std::function<void(shell::Shell&)>& before_start) {
    std::vector<std::string> args(argv, argv + argc);
    bridge::store_startup_url(bridge::startup_url_rule(args));

    manifest::AppConfig config = manifest::build_context();
    if (adjust_config)
        adjust_config(config);
    shell::Shell shell(std::move(config), manifest::interface_assets());
    for (auto& plugin : shell_plugins())
        shell.add_plugin(std::move(plugin));
    bridge::install_program(shell);
    if (before_start)
        before_start(shell);

    auto status = shell.run(argc, argv);
    // A shell that can't start is logged and gives exit code 101; otherwise the shell's own status
    // becomes the exit code.
    if (!status) {
        base::write_log_line("[kiv] the shell could not start: " + status.error());
        return 101;
    }
    return *status;
}

} // namespace kiv
