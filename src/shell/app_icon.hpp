#pragma once

#include <string>

namespace kiv::shell {

// Gives every window of the program the application icon, by its name in the icon theme.
// An installed copy finds it in the system's theme; a build tree or an install tree that
// isn't on the data path (a staged one, an unpacked package) has it beside the executable,
// so those folders join the theme's search path when the theme lacks the name.
void use_app_icon(const std::string& icon_name);

} // namespace kiv::shell
