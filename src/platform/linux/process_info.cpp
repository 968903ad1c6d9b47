/*
 * Picks the state, parent and start time out of a process's procfs stat line, tells whether a
 * process runs as the effective user by the owner of its /proc entry, and kills a process through
 * a pidfd taken before the caller's check runs.
 */
#include "platform/linux/process_info.hpp"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kiv::platform {

namespace {

// The next blank-separated field after at, or an empty view at the end.
std::string_view next_field(std::string_view text, std::size_t& at) {
    while (at < text.size() && text[at] == ' ')
        ++at;
    std::size_t start = at;
    while (at < text.size() && text[at] != ' ' && text[at] != '\n')
        ++at;
    return text.substr(start, at - start);
}

// True only when the whole non-empty field parses; "12x" fails, because end stops at the x.
template <class T> bool number(std::string_view field, T& out) {
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), out);
    return ec == std::errc() && end == field.data() + field.size() && !field.empty();
}

} // namespace

std::optional<ProcessStat> parse_process_stat(std::string_view text) {
    std::size_t close = text.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    // next_field skips the blank after ')', so the first field read is field 3: "42 (a) b) S 1
    // ..." gives state S and parent 1.
    std::size_t at = close + 1;
    ProcessStat out;
    // Field 3 is the state, 4 the parent, 22 the start time.
    std::string_view state = next_field(text, at);
    if (state.size() != 1)
        return std::nullopt;
    out.state = state[0];
    if (!number(next_field(text, at), out.parent))
        return std::nullopt;
    // Skips fields 5 to 21; a line that ends early gives an empty field and fails.
    for (int field = 5; field < 22; ++field)
        if (next_field(text, at).empty())
            return std::nullopt;
    if (!number(next_field(text, at), out.start_time))
        return std::nullopt;
    return out;
}

std::optional<ProcessStat> read_process_stat(long pid) {
    if (pid <= 0)
        return std::nullopt;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    if (!in)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), {});
    return parse_process_stat(text);
}

long current_process_id() {
    return static_cast<long>(getpid());
}

bool process_is_ours(long pid) {
    struct stat proc {};
    return pid > 0 && ::stat(("/proc/" + std::to_string(pid)).c_str(), &proc) == 0 &&
           proc.st_uid == geteuid();
}

bool kill_process_if(long pid, const std::function<bool()>& still_it,
                     std::chrono::milliseconds wait) {
    // Debian 12's C library declares the pidfd calls without C linkage; the system calls
    // themselves are the same everywhere.
    int fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    // No handle, from a process already gone or a kernel without pidfd: nothing is asked and
    // nothing killed.
    if (fd < 0)
        return false;
    // The signal goes through the handle, so it can only reach the process that handle names.
    bool killed = still_it() && syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0) == 0;
    if (killed) {
        // The pidfd turns readable when the process ends; a timeout still answers true.
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, static_cast<int>(wait.count())) < 0 && errno == EINTR) {
        }
    }
    close(fd);
    return killed;
}

} // namespace kiv::platform
