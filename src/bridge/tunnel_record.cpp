#include "bridge/tunnel_record.hpp"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/folders.hpp"
#include "platform/linux/atomic_file.hpp"
#include "platform/linux/process_info.hpp"

namespace kiv::bridge {

namespace {

constexpr int kEndWaitMs = 5000;

template <class T> std::string text_of(T n) {
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    return std::string(buf, end);
}

void log_line(const std::string& line) {
    std::string text = "[kiv] " + line + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// The record's text, if it is a plain file that only this user can have written.
std::optional<std::string> read_own_record(const std::filesystem::path& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<std::string> text;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 077) == 0 && st.st_size < 256) {
        char buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n >= 0)
            text = std::string(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return text;
}

// The recorded child, if that very process still runs, belongs to this user and no longer
// has its browser for a parent.
bool left_behind(const TunnelChildRecord& r) {
    auto stat = platform::read_process_stat(r.pid);
    if (!stat || stat->start_time != r.start_time || stat->state == 'Z')
        return false;
    if (stat->parent == r.owner)
        return false;
    struct stat proc {};
    return ::stat(("/proc/" + text_of(r.pid)).c_str(), &proc) == 0 && proc.st_uid == geteuid();
}

// Through a descriptor of the process itself, so that its id can't pass to another
// process between the check and the signal; waits until it has ended.
void end_process(const TunnelChildRecord& r) {
    // Debian 12's C library declares the pidfd calls without C linkage; the system calls
    // themselves are the same everywhere.
    int fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(r.pid), 0));
    if (fd < 0)
        return;
    if (left_behind(r) && syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0) == 0) {
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, kEndWaitMs) < 0 && errno == EINTR) {
        }
        log_line("ended the tunnel child left behind by an earlier run (pid " + text_of(r.pid) +
                 ")");
    }
    close(fd);
}

} // namespace

std::string tunnel_record_text(const TunnelChildRecord& r) {
    return text_of(r.pid) + " " + text_of(r.start_time) + " " + text_of(r.owner) + "\n";
}

std::optional<TunnelChildRecord> parse_tunnel_record(std::string_view text) {
    TunnelChildRecord r;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    auto field = [&](auto& out, char after) {
        auto [next, ec] = std::from_chars(at, end, out);
        if (ec != std::errc() || next == end || *next != after)
            return false;
        at = next + 1;
        return true;
    };
    if (!field(r.pid, ' ') || !field(r.start_time, ' ') || !field(r.owner, '\n') || at != end)
        return std::nullopt;
    if (r.pid <= 0 || r.owner <= 0)
        return std::nullopt;
    return r;
}

std::filesystem::path tunnel_record_path() {
    return platform::user_temp_dir() / "kiv-vpn.pid";
}

void record_tunnel_child(long pid) {
    auto stat = platform::read_process_stat(pid);
    if (!stat)
        return;
    TunnelChildRecord r{pid, stat->start_time, static_cast<long>(getpid())};
    if (auto written = platform::replace_file(tunnel_record_path(), tunnel_record_text(r), 0600);
        !written)
        log_line("could not record the tunnel child: " + written.error());
}

void forget_tunnel_child() {
    unlink(tunnel_record_path().c_str());
}

void end_left_behind_tunnel_child() {
    const auto path = tunnel_record_path();
    auto text = read_own_record(path);
    if (!text)
        return;
    auto record = parse_tunnel_record(*text);
    if (record) {
        auto stat = platform::read_process_stat(record->pid);
        // Its browser still runs it: another primary of this user, on a bus of its own.
        if (stat && stat->start_time == record->start_time && stat->parent == record->owner)
            return;
        end_process(*record);
    }
    forget_tunnel_child();
}

} // namespace kiv::bridge
