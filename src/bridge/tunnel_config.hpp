#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/files.hpp"

namespace kiv::bridge {

// The tunnel user id as the interface makes it: 36 characters, each a hyphen or an ASCII
// hexadecimal digit. Where the hyphens stand is not checked.
bool tunnel_id_ok(std::string_view id);

// Xray's configuration: a SOCKS5 inbound on 127.0.0.1:port, one VLESS outbound over
// WebSocket with TLS to host. Ordered, because the file keeps the keys in this order.
nlohmann::ordered_json tunnel_config(std::string_view id, std::string_view host,
                                     std::uint16_t port);

// Where the program may lie, in the order to look: resources beside the executable, then
// resources two folders up (a build tree). The parent steps are kept as written.
std::vector<std::filesystem::path> xray_candidates(const std::filesystem::path& exe_dir);

// Why a program file or its folder found by the lookup may not be started, or nothing: it
// must belong to the user or to root, and nobody but its owner may write it, or anyone
// else on the machine could put their own program there.
using platform::FileOwnership;
std::optional<std::string> untrusted_reason(const std::filesystem::path& path, FileOwnership file,
                                            unsigned user);

// "port <port> is in use by another program"
std::string port_in_use_error(std::uint16_t port);

// "[kiv] vpn started (socks 127.0.0.1:<port>)".
std::string vpn_started_line(std::uint16_t port);

// The answer when the child ends before its port answers.
std::string xray_exited_error(int exit_status);

// The answer when neither candidate exists: "xray binary not found in <folder>/", the folder
// beside the executable where the program belongs (the interface shows it to the user).
std::string xray_missing_error(const std::filesystem::path& exe_dir);

// Why a tunnel that had started is gone: its child ended by itself.
std::string xray_stopped_reason(int exit_status);

} // namespace kiv::bridge
