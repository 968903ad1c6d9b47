#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace kiv::platform {

// What we need of a process to tell it apart from a later one with the same id: its state,
// its parent and its start time (clock ticks after boot).
struct ProcessStat {
    char state = '?';
    long parent = 0;
    unsigned long long start_time = 0;
    // Ended, but not yet waited for by its parent.
    bool ended() const { return state == 'Z'; }
};

// The process's stat, or nothing when it is gone or unreadable.
std::optional<ProcessStat> read_process_stat(long pid);

// This process's id.
long current_process_id();

// Whether process pid runs as the calling user.
bool process_is_ours(long pid);

// Kills process pid, through a handle of that very process taken before still_it is asked,
// so that its id can't pass to another process between the check and the kill; then waits
// up to wait for it to end. True when it was killed.
bool kill_process_if(long pid, const std::function<bool()>& still_it,
                     std::chrono::milliseconds wait);

} // namespace kiv::platform
