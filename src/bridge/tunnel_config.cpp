/*
 * Holds pure helpers for the tunnel: the id check, Xray's JSON configuration, where Xray's program
 * may lie, the ownership and mode test, and the wording of errors and log lines. None of them
 * touches shared state; tunnel.cpp calls them around a start.
 */
#include "bridge/tunnel_config.hpp"

#include <algorithm>
#include <charconv>

namespace kiv::bridge {

namespace {

// The 16-character buffer holds any int with its sign; to_chars writes no terminator, so the
// string is cut at the returned end.
std::string number_text(int n) {
    char buf[16];
    auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    return std::string(buf, end);
}

} // namespace

bool tunnel_id_ok(std::string_view id) {
    // For example "123e4567-e89b-12d3-a456-426614174000" passes, while 35 or 37 characters, or a
    // 'g', fail.
    return id.size() == 36 && std::ranges::all_of(id, [](char c) {
               return c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                      (c >= 'A' && c <= 'F');
           });
}

nlohmann::ordered_json tunnel_config(std::string_view id, std::string_view host,
                                     std::uint16_t port) {
    using nlohmann::ordered_json;
    // One copy serves the server address, the WebSocket Host header and the TLS server name, so
    // all three always match.
    const std::string host_text(host);
    // The inbound listens only on loopback, at the port the caller passes (tunnel_socks_port in
    // tunnel.cpp).
    ordered_json inbound = {
        {"tag", "socks-in"},
        {"listen", "127.0.0.1"},
        {"port", port},
        {"protocol", "socks"},
        {"settings", {{"udp", true}, {"auth", "noauth"}}},
        {"sniffing", {{"enabled", true}, {"destOverride", ordered_json::array({"http", "tls"})}}},
    };
    ordered_json user = {{"id", std::string(id)}, {"encryption", "none"}};
    // The server is always reached on port 443, whatever local port the inbound uses.
    ordered_json server = {
        {"address", host_text},
        {"port", 443},
        {"users", ordered_json::array({user})},
    };
    // The WebSocket path is fixed; only the host varies between configurations.
    ordered_json stream = {
        {"network", "ws"},
        {"security", "tls"},
        {"wsSettings", {{"path", "/kiv"}, {"headers", {{"Host", host_text}}}}},
        {"tlsSettings", {{"serverName", host_text}, {"allowInsecure", false}}},
    };
    ordered_json outbound = {
        {"tag", "vpn"},
        {"protocol", "vless"},
        {"settings", {{"vnext", ordered_json::array({server})}}},
        {"streamSettings", stream},
    };
    return {
        {"log", {{"loglevel", "warning"}}},
        {"inbounds", ordered_json::array({inbound})},
        {"outbounds", ordered_json::array({outbound})},
    };
}

std::vector<std::filesystem::path> xray_candidates(const std::filesystem::path& exe_dir) {
    // The paths are not normalised: for exe_dir /opt/kiv/bin the second is
    // /opt/kiv/bin/../../resources/xray.
    return {exe_dir / "resources" / "xray", exe_dir / ".." / ".." / "resources" / "xray"};
}

std::optional<std::string> untrusted_reason(const std::filesystem::path& path, FileOwnership file,
                                            unsigned user) {
    // Owner 0 is root, which is accepted beside the user.
    if (file.owner != user && file.owner != 0)
        return path.string() + " belongs to another user";
    // Group and others' write bits (S_IWGRP, S_IWOTH).
    if (file.mode & 022)
        return path.string() + " can be changed by other users";
    return std::nullopt;
}

std::string port_in_use_error(std::uint16_t port) {
    return "port " + number_text(port) + " is in use by another program";
}

std::string vpn_started_line(std::uint16_t port) {
    return "[kiv] vpn started (socks 127.0.0.1:" + number_text(port) + ")";
}

std::string xray_exited_error(int exit_status) {
    return "xray exited during start-up with exit status " + number_text(exit_status);
}

std::string xray_missing_error(const std::filesystem::path& exe_dir) {
    // The empty last component makes the text end in a separator, for example
    // /opt/kiv/bin/resources/.
    return "xray binary not found in " + (exe_dir / "resources" / "").string();
}

std::string xray_stopped_reason(int exit_status) {
    return "xray exited with exit status " + number_text(exit_status);
}

} // namespace kiv::bridge
