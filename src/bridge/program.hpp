#pragma once

#include "shell/shell.hpp"

namespace kiv::bridge {

// Puts the program on the shell, before it runs: the state every tab view shares (with the
// tunnel's endpoint handed down to it), the program's own commands in the shell's table, and the
// hooks before the window `main` is built and once it is (setup_app).
void install_program(shell::Shell& shell);

} // namespace kiv::bridge
