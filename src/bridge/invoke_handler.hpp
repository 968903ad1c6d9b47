#pragma once

#include <span>
#include <string_view>

#include "shell/call.hpp"

namespace kiv::bridge {

using CommandBody = void (*)(shell::Call call);

struct CommandEntry {
    std::string_view name;
    bool async; // run as a task on the worker pool, answered when it ends
    CommandBody body;
};

// The program's own commands, matched byte for byte.
std::span<const CommandEntry> command_table();

// Handles a call whose name is in the table and returns true; returns false (leaving the
// call untouched) for any other name.
bool invoke_handler(shell::Call& call);

} // namespace kiv::bridge
