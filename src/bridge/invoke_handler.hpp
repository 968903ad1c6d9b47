#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/call.hpp"

namespace kiv::webviews {
class TabViews;
}

namespace kiv::bridge {

struct CommandEntry {
    std::string_view name;
    bool async; // run as a task on the worker pool, answered when it ends
    std::function<void(shell::Call)> body;
};

// The program's own commands: the tab commands work on tabs, and vpn_start starts a tunnel to
// tunnel_server_host.
std::vector<CommandEntry> command_table(webviews::TabViews& tabs, std::string tunnel_server_host);

// Handles a call whose name is in table (matched byte for byte) and returns true; returns false
// (leaving the call untouched) for any other name.
bool invoke_handler(std::span<const CommandEntry> table, shell::Call& call);

} // namespace kiv::bridge
