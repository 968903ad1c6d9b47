#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace kiv::shell {

// Why the interface's changes can't be kept in this run.
enum class StorageProblem { None, DiskFull, ReadOnly };

// The folders that the interface's web storage uses in this run, settled before its web view
// exists.
//
// The engine takes a local-storage database that it can't open for an empty one, and at close
// it removes a database that it takes for empty. On a full or read-only disk the interface would
// start as new, and once there is room again its records would be gone. So:
// - when the data folder can be written, with room to spare, each start keeps a copy of every
//   local-storage database that opens cleanly, and puts that copy back in place of one that is
//   missing, empty or unreadable before the interface loads; an unreadable one is kept beside,
//   never removed;
// - when it can't, the engine never sees the folder: this run works on a private copy of the
//   stored state in the user's runtime folder, which goes when the run ends, and the interface
//   is told that its changes are not being kept.
class InterfaceStorage {
  public:
    // The room a data folder must have to count as writable: the engine's local-storage
    // database and its log at their largest, and the copy of the last good start.
    static constexpr std::uint64_t kSpare = 48ull * 1024 * 1024;

    // data and cache: the folders the interface's network session would use; private_root: where
    // a private copy goes when data can't be written.
    static InterfaceStorage prepare(const std::filesystem::path& data,
                                    const std::filesystem::path& cache,
                                    const std::filesystem::path& private_root,
                                    std::uint64_t spare = kSpare);

    InterfaceStorage(InterfaceStorage&& other) noexcept;
    InterfaceStorage& operator=(InterfaceStorage&&) = delete;
    InterfaceStorage(const InterfaceStorage&) = delete;
    ~InterfaceStorage();

    // Empty when there is nowhere the engine may keep anything: the session is then kept in
    // memory only.
    const std::filesystem::path& data() const { return m_data; }
    const std::filesystem::path& cache() const { return m_cache; }
    StorageProblem problem() const { return m_problem; }

    // A script for the interface's page, run before its own, that tells it of the problem; empty
    // when there is none.
    std::string interface_script() const;

  private:
    InterfaceStorage(std::filesystem::path data, std::filesystem::path cache,
                     StorageProblem problem, std::filesystem::path owned);

    std::filesystem::path m_data;
    std::filesystem::path m_cache;
    StorageProblem m_problem = StorageProblem::None;
    std::filesystem::path m_owned; // the private copy, removed with this object
};

// Where the copy of the last good start of each database is kept inside a data folder.
inline constexpr const char* kLastGoodFolder = "kiv-last-good";

} // namespace kiv::shell
