#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace kiv::platform {

// Who owns a file-system entry and its permission bits (as the system gives them: the
// owner's user id, and the mode's low twelve bits).
struct FileOwnership {
    unsigned owner = 0;
    unsigned mode = 0;
};

// The ownership of the entry at path, through a link where it leads; nothing when it can't
// be looked at.
std::optional<FileOwnership> file_ownership(const std::filesystem::path& path);

// The user this process runs as.
unsigned current_user();

// The text of a plain file (not reached through a link) that belongs to this user and that
// nobody else may read or write, when it is shorter than max_bytes; else nothing.
std::optional<std::string> read_private_file(const std::filesystem::path& path,
                                             std::size_t max_bytes);

// The longest file name, in bytes, that the file system of folder takes.
std::size_t file_name_limit(const std::filesystem::path& folder);

// Whether anything has the name path; a link counts as itself, wherever it leads.
bool entry_exists(const std::filesystem::path& path);

// Creates path as a new empty file, never through a link. False when the name is taken
// already; the display text of the system error when it can't be created otherwise.
std::expected<bool, std::string> create_new_file(const std::filesystem::path& path);

// Leaves the file at path (created empty when missing, never through a link) readable and
// writable by its owner only. False when it can't be opened.
bool make_private_file(const std::filesystem::path& path);

} // namespace kiv::platform
