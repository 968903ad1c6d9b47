#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::bridge {

// Which tunnel child a run of the program has running, kept in the user's runtime folder
// so that a later run can end one that outlived its browser. A process is named by its id
// and its start time together, never by its program's name, so a recycled id is never
// taken for it.
struct TunnelChildRecord {
    long pid = 0;
    unsigned long long start_time = 0;
    // The browser that started it: while that is still its parent, it is no orphan.
    long owner = 0;
};

std::string tunnel_record_text(const TunnelChildRecord& record);
std::optional<TunnelChildRecord> parse_tunnel_record(std::string_view text);

// <runtime folder>/kiv-vpn.pid
std::filesystem::path tunnel_record_path();

// Records the child just started (written without following links, mode 0600); a failure
// is logged and leaves the tunnel running.
void record_tunnel_child(long pid);

// Removes the record; called whenever the tunnel child leaves the slot.
void forget_tunnel_child();

// At start-up: ends the tunnel child that an earlier run of this user left behind, if the
// record names one that still runs and has lost its browser, and removes the record. A
// record that isn't a plain file of the user's own is left alone.
void end_left_behind_tunnel_child();

} // namespace kiv::bridge
