#pragma once

#include <memory>

#include "shell/shell.hpp"

namespace kiv::shell {

// One running instance per user session: a later start hands its command line to the
// running one (through the session bus) and ends with exit code 0 without a window.
std::unique_ptr<Plugin> single_instance_plugin(SecondInstanceHandler on_second_instance);

} // namespace kiv::shell
