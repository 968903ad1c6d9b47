#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace kiv::platform {

enum class FolderRoom {
    Writable, // files can be written there, and its disk has the room asked for
    Full,     // its disk has less room than asked for, or refuses a write for want of it
    ReadOnly, // the folder, or the disk it is on, takes no writes
};

// Whether files can be kept in folder (made when missing) with at least spare bytes left on
// its disk. A small file is written there and removed to find out: a mount can be read-only,
// or a disk out of room, in ways no permission bit shows. The error, the system's display
// text, is for a folder whose state can't be told (its path names a file, say).
std::expected<FolderRoom, std::string> folder_room(const std::filesystem::path& folder,
                                                   std::uint64_t spare);

} // namespace kiv::platform
