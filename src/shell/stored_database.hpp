#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace kiv::shell {

// One of the engine's local-storage databases (SQLite, one table of keys and values), as it
// stands on disk.
enum class DatabaseState {
    Good,       // opens, passes SQLite's quick check and holds at least one record
    Missing,    // no file
    Empty,      // opens, but holds no record (or not even the table)
    Unreadable, // not a database, or a damaged one
    Unknown,    // can't be told now (locked by another process, an I/O error): left alone
};

// Read only: nothing of the database or its journal is changed.
DatabaseState database_state(const std::filesystem::path& db);

// A consistent copy of the database at from, the records in its write-ahead log included, put
// in place at to in one step (written beside it, then renamed over), so to is always either
// the old copy or the whole new one.
std::expected<void, std::string> copy_database(const std::filesystem::path& from,
                                               const std::filesystem::path& to);

} // namespace kiv::shell
