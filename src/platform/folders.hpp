#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace kiv::platform {

// Full path of the running executable.
std::expected<std::filesystem::path, std::string> executable_path();

// The per-user local data folder ($XDG_DATA_HOME or ~/.local/share; LOCALAPPDATA on
// Windows), or nothing when it can't be told.
std::optional<std::filesystem::path> local_data_dir();

// Where per-user temporary files go: the runtime folder where the system has one, so that
// other users of the machine can't read or swap them.
std::filesystem::path user_temp_dir();

// The user's download folder.
std::filesystem::path download_dir();

} // namespace kiv::platform
