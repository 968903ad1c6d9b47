#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process.hpp"

namespace kiv::bridge {

// The running executable's path as the platform tells it (or why it can't): the tunnel
// looks for its program relative to it.
using ExecutablePath = std::expected<std::filesystem::path, std::string>;

// Where a tunnel start looks for its program, and the server its configuration names.
struct TunnelPlace {
    ExecutablePath exe;
    std::string server_host;
};

// The body of vpn_start: id check, stop, start_xray, readiness wait, log line.
std::expected<void, std::string> run_vpn_start(std::string_view uuid, const TunnelPlace& place);

// Writes the configuration, finds and starts Xray and puts the child into the slot.
// The caller holds the slot's lock (starts and stops are serialised through it).
std::expected<std::shared_ptr<platform::ChildProcess>, std::string>
start_xray(std::string_view uuid, const TunnelPlace& place);

// The process id of the child in the slot, if there is one.
std::optional<long> vpn_process_id();

} // namespace kiv::bridge
