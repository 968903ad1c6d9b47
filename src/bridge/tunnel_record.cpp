/*
 * Keeps a one-line record of the running tunnel child in the user's runtime folder, so that a
 * later run can end a child its browser left behind. record_tunnel_child writes it after a spawn,
 * forget_tunnel_child removes it whenever the child leaves the slot, and
 * end_left_behind_tunnel_child reads it at start-up. The process is named by its pid and start
 * time together, and owner is the pid of the run that started it.
 */
#include "bridge/tunnel_record.hpp"

#include <charconv>
#include <chrono>
#include <system_error>

#include "base/log.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/process_info.hpp"

namespace kiv::bridge {

namespace {

// Passed to kill_process_if as its wait.
constexpr auto kEndWait = std::chrono::milliseconds(5000);
// A valid record is three numbers on one line, well under this cap for read_private_file.
constexpr std::size_t kRecordLimit = 256;

// 24 characters hold any long or unsigned long long in decimal: at most 20 digits plus a sign.
template <class T> std::string text_of(T n) {
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    return std::string(buf, end);
}

// The recorded child, if that very process still runs, belongs to this user and no longer
// has its browser for a parent.
bool left_behind(const TunnelChildRecord& r) {
    auto stat = platform::read_process_stat(r.pid);
    // A different start time means the pid now belongs to another process.
    if (!stat || stat->start_time != r.start_time || stat->ended())
        return false;
    // It is still the child of the run that started it, so that run is alive and owns it.
    if (stat->parent == r.owner)
        return false;
    return platform::process_is_ours(r.pid);
}

// Ends the recorded child while it is still the one left behind, and waits for its end.
void end_process(const TunnelChildRecord& r) {
    // The condition is handed to kill_process_if rather than tested once here beforehand.
    if (platform::kill_process_if(
            r.pid, [&] { return left_behind(r); }, kEndWait))
        base::write_log_line("[kiv] ended the tunnel child left behind by an earlier run (pid " +
                             text_of(r.pid) + ")");
}

} // namespace

std::string tunnel_record_text(const TunnelChildRecord& r) {
    // For example pid 4321, start time 987654 and owner 1200 give "4321 987654 1200\n".
    return text_of(r.pid) + " " + text_of(r.start_time) + " " + text_of(r.owner) + "\n";
}

std::optional<TunnelChildRecord> parse_tunnel_record(std::string_view text) {
    TunnelChildRecord r;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    // Each field must parse as a number and be followed by exactly the given separator, since
    // from_chars stops at the first non-digit.
    auto field = [&](auto& out, char after) {
        auto [next, ec] = std::from_chars(at, end, out);
        if (ec != std::errc() || next == end || *next != after)
            return false;
        at = next + 1;
        return true;
    };
    // at != end rejects any bytes after the newline; a missing final newline fails inside field,
    // because next == end there.
    if (!field(r.pid, ' ') || !field(r.start_time, ' ') || !field(r.owner, '\n') || at != end)
        return std::nullopt;
    // pid and owner must be positive, while start_time may be zero.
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
    // owner is this process's id, which a later run compares with the child's parent.
    TunnelChildRecord r{pid, stat->start_time, platform::current_process_id()};
    if (auto written = platform::replace_file(tunnel_record_path(), tunnel_record_text(r),
                                              std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_write);
        !written)
        base::write_log_line("[kiv] could not record the tunnel child: " + written.error());
}

void forget_tunnel_child() {
    std::error_code ec;
    // The error_code overload: a missing record is no error and nothing throws.
    std::filesystem::remove(tunnel_record_path(), ec);
}

void end_left_behind_tunnel_child() {
    const auto path = tunnel_record_path();
    auto text = platform::read_private_file(path, kRecordLimit);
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
    // Reached for a record that fails to parse, and after end_process whatever it did, so the
    // record goes in every case but the early return above.
    forget_tunnel_child();
}

} // namespace kiv::bridge
