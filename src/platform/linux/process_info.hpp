#pragma once

#include <optional>
#include <string_view>

namespace kiv::platform {

// What /proc/<pid>/stat says of a process that we need to tell it apart from a later one
// with the same id: its parent and its start time (clock ticks after boot, field 22).
struct ProcessStat {
    char state = '?';
    long parent = 0;
    unsigned long long start_time = 0;
};

// Reads the text of /proc/<pid>/stat. The command name in parentheses may hold blanks and
// parentheses of its own, so the fields are counted from its last closing parenthesis.
std::optional<ProcessStat> parse_process_stat(std::string_view text);

// The process's stat, or nothing when it is gone or unreadable.
std::optional<ProcessStat> read_process_stat(long pid);

} // namespace kiv::platform
