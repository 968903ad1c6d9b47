#pragma once

#include <string>

#include "shell/command_table.hpp"

namespace kiv::webviews {
class TabViews;
}

namespace kiv::bridge {

// Puts the program's own commands into the shell's one command table, beside the shell's
// (the window buttons among them). The synchronous ones run on the main thread as their call
// arrives; the tab, pop-up and clear-data commands and vpn_start, which wait, run as tasks on
// the worker pool. The tab commands work on tabs, and vpn_start starts a tunnel to
// tunnel_server_host.
void add_program_commands(shell::CommandTable& table, webviews::TabViews& tabs,
                          std::string tunnel_server_host);

} // namespace kiv::bridge
