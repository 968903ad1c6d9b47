/*
 * Linux versions of small file-system queries built on stat, open and pathconf. The functions that
 * open a file pass O_NOFOLLOW, so a symbolic link at the final name makes them fail instead of
 * reaching its target.
 */
#include "platform/files.hpp"

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.hpp"

namespace kiv::platform {

std::optional<FileOwnership> file_ownership(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits.
    return FileOwnership{st.st_uid, static_cast<unsigned>(st.st_mode & 07777)};
}

unsigned current_user() {
    return geteuid();
}

std::optional<std::string> read_private_file(const std::filesystem::path& path,
                                             std::size_t max_bytes) {
    // O_NONBLOCK keeps open from hanging on a FIFO at the path; such an entry then fails the
    // S_ISREG check.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<std::string> text;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 077) == 0 && static_cast<std::size_t>(st.st_size) < max_bytes) {
        std::string buf(max_bytes, '\0');
        ssize_t n = read(fd, buf.data(), buf.size());
        if (n >= 0) {
            buf.resize(static_cast<std::size_t>(n));
            text = std::move(buf);
        }
    }
    close(fd);
    return text;
}

std::size_t file_name_limit(const std::filesystem::path& folder) {
    long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf returns -1 when the limit can't be told, so NAME_MAX is the fallback.
    return max > 0 ? static_cast<std::size_t>(max) : NAME_MAX;
}

bool entry_exists(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::expected<bool, std::string> create_new_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno == EEXIST)
        return false;
    return std::unexpected(display_text(errno));
}

// The open mode applies only when the file is created, so the fchmod below also narrows an
// existing file to 0600.
bool make_private_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

} // namespace kiv::platform
