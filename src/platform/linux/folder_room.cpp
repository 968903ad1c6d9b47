/*
 * Tells whether a folder is writable, full or read-only. After the folder is created, the mount's
 * read-only flag and its free space are checked first. A real 4096-byte write to a temporary file
 * then decides. Errors meaning no room or no write access map to a FolderRoom; any other error
 * becomes the system's display text.
 */
#include "platform/folder_room.hpp"

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/error.hpp"

namespace kiv::platform {

namespace {

// A page of the disk: enough for the write to need a block of its own.
constexpr std::size_t kProbeSize = 4096;

// Only these codes have a known meaning for room; returning nothing lets from_error report the
// rest as text.
std::optional<FolderRoom> room_of_error(int code) {
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return FolderRoom::Full;
    case EROFS:
    case EACCES:
    case EPERM:
        return FolderRoom::ReadOnly;
    default:
        return std::nullopt;
    }
}

std::expected<FolderRoom, std::string> from_error(int code) {
    if (auto room = room_of_error(code))
        return *room;
    return std::unexpected(display_text(code));
}

} // namespace

std::expected<FolderRoom, std::string> folder_room(const std::filesystem::path& folder,
                                                   std::uint64_t spare) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return from_error(ec.value());

    struct statvfs fs {};
    if (statvfs(folder.c_str(), &fs) != 0)
        return from_error(errno);
    if (fs.f_flag & ST_RDONLY)
        return FolderRoom::ReadOnly;
    // f_bavail is the count of blocks free to unprivileged users and f_frsize is their size. For
    // example, 1000 blocks of 4096 bytes give 4096000, which is less than a spare of 5000000, so
    // the answer is Full.
    if (static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize < spare)
        return FolderRoom::Full;

    std::string probe = (folder / ".kiv-write-probe-XXXXXX").string();
    int fd = mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return from_error(errno);
    int failed = 0;
    char block[kProbeSize] = {};
    for (std::size_t done = 0; done < sizeof block && !failed;) {
        ssize_t n = write(fd, block + done, sizeof block - done);
        if (n < 0 && errno != EINTR)
            failed = errno;
        else if (n > 0)
            done += static_cast<std::size_t>(n);
    }
    // close can report a deferred write error, so it is checked too, but the first error found is
    // the one kept.
    if (close(fd) != 0 && !failed)
        failed = errno;
    // The probe file is removed whether or not the write succeeded.
    unlink(probe.c_str());
    if (failed)
        return from_error(failed);
    return FolderRoom::Writable;
}

} // namespace kiv::platform
