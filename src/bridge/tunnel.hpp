#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/call.hpp"

namespace kiv::bridge {

// The local SOCKS5 port of the tunnel on 127.0.0.1.
inline constexpr std::uint16_t tunnel_socks_port = 10808;

// Takes the tunnel child out of its slot, ends it and waits for it. Never fails.
void stop_vpn();

// Hears, on the main thread, why a tunnel that had started ended by itself (its child
// exited): by then the slot is empty, as a stop would leave it. Set once, at start-up.
void on_tunnel_ended(std::function<void(const std::string& reason)> listener);

// The browser-data folder of tunnelled tabs, or nothing when the per-user data folder
// can't be told.
std::optional<std::filesystem::path> vpn_profile_dir();

// The command `vpn_start` (argument `uuid`): writes Xray's configuration for the tunnel
// server server_host (the configuration's), starts it and waits until its port answers.
// Blocks its thread; run it as a task.
void vpn_start(std::string_view server_host, kiv::shell::Call call);

} // namespace kiv::bridge
