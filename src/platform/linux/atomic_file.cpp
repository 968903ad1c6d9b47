/*
 * Replaces a file in one step on Linux. The text goes into a uniquely named hidden file in the
 * same folder, which then gets the requested permissions. That file is flushed to disk, closed and
 * renamed over the target.
 */
#include "platform/atomic_file.hpp"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.hpp"

namespace kiv::platform {

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view text, std::filesystem::perms perms) {
    // The temporary file sits in the target's own folder, so the rename stays within one file
    // system; mkostemp replaces the six Xs with a unique suffix.
    std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    // mkostemp creates the file with O_EXCL and mode 0600, so nobody else can have it open.
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(last_error_text());

    // Every failure after creation closes the descriptor if it is still open and removes the
    // temporary file, so the target keeps its old contents.
    auto fail = [&](int code) -> std::expected<void, std::string> {
        if (fd >= 0)
            close(fd);
        unlink(temp.c_str());
        return std::unexpected(display_text(code));
    };

    if (fchmod(fd, static_cast<mode_t>(perms)) != 0)
        return fail(errno);
    for (std::size_t done = 0; done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    // The data is flushed before the rename, so the new name never points at a file whose contents
    // have not reached the disk.
    if (fsync(fd) != 0)
        return fail(errno);
    int rc = close(fd);
    fd = -1;
    if (rc != 0)
        return fail(errno);
    if (rename(temp.c_str(), path.c_str()) != 0)
        return fail(errno);
    return {};
}

} // namespace kiv::platform
