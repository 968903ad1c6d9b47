#pragma once

#include <memory>
#include <vector>

#include "shell/shell.hpp"

namespace kiv {

// The shell's plug-ins in the order they are registered: single instance, opening with
// the system's default programs, HTTP fetch, updater, process.
std::vector<std::unique_ptr<shell::Plugin>> shell_plugins();

} // namespace kiv
