#pragma once

#include <expected>
#include <string>

namespace kiv::platform {

// Opens a file or folder with its associated program; the path is one item, never parsed
// by a command interpreter.
std::expected<void, std::string> open_path(const std::string& path);

// Shows the item selected in the system's file manager.
std::expected<void, std::string> reveal_path(const std::string& path);

} // namespace kiv::platform
