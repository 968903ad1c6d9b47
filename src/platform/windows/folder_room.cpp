/*
 * Judges whether a folder can take new data: creates it if needed, checks its free space against
 * spare, then writes one 4096-byte block to a temporary probe file. Disk-full errors map to Full,
 * write-protect and access-denied errors to ReadOnly, and any other error becomes display text.
 */
#include "platform/folder_room.hpp"

#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/error.hpp"

namespace kiv::platform {

namespace {

constexpr DWORD kProbeSize = 4096;

std::expected<FolderRoom, std::string> from_error(DWORD code) {
    switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return FolderRoom::Full;
    case ERROR_WRITE_PROTECT:
    case ERROR_ACCESS_DENIED:
        return FolderRoom::ReadOnly;
    default:
        return std::unexpected(display_text(static_cast<int>(code)));
    }
}

} // namespace

std::expected<FolderRoom, std::string> folder_room(const std::filesystem::path& folder,
                                                   std::uint64_t spare) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        // The C runtime's numbers, where the library made the folder through it.
        if (ec.category() == std::generic_category()) {
            if (ec.value() == ENOSPC)
                return FolderRoom::Full;
            if (ec.value() == EACCES || ec.value() == EROFS)
                return FolderRoom::ReadOnly;
            return std::unexpected(ec.message());
        }
        // Any other category is taken as a Windows system error code.
        return from_error(static_cast<DWORD>(ec.value()));
    }

    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr))
        return from_error(GetLastError());
    // Spare of 10 MiB with 5 MiB available answers Full without writing anything.
    if (available.QuadPart < spare)
        return FolderRoom::Full;

    // Removed by the system as soon as it is closed, however the program ends.
    std::wstring probe = (folder / (L".kiv-write-probe-" + std::to_wstring(GetCurrentProcessId()) +
                                    L"-" + std::to_wstring(GetTickCount64())))
                             .wstring();
    // CREATE_NEW fails rather than reuse an existing file; the process id and tick count in the
    // name keep probes apart.
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return from_error(GetLastError());
    char block[kProbeSize] = {};
    DWORD written = 0;
    // The error is captured before CloseHandle, which could change the last error.
    DWORD failed = WriteFile(file, block, kProbeSize, &written, nullptr) ? 0 : GetLastError();
    CloseHandle(file);
    if (failed)
        return from_error(failed);
    return FolderRoom::Writable;
}

} // namespace kiv::platform
