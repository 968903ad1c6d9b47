#pragma once

#include <expected>
#include <functional>
#include <string>

namespace kiv::platform {

// Opens a file or folder with its associated program; the path is one item, never parsed
// by a command interpreter.
std::expected<void, std::string> open_path(const std::string& path);

using Revealed = std::function<void(std::expected<void, std::string>)>;

// Shows the item selected in the system's file manager. done gets the answer exactly once,
// on the calling thread: at once where nothing has to be waited for, else from that thread's
// main loop, which keeps running while the file manager takes its time.
void reveal_path(const std::string& path, Revealed done);

} // namespace kiv::platform
