#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kiv::platform {

// Whether a listening socket could take 127.0.0.1:port now (a bind test; connections
// lingering after their close don't count).
bool loopback_port_free(std::uint16_t port);

// The socket inodes of the listeners in a /proc/net/tcp or /proc/net/tcp6 table that
// answer connections to 127.0.0.1:port: those on 127.0.0.1, on every address, or on the
// IPv6 forms of either.
std::vector<unsigned long> loopback_listener_inodes(std::string_view table, std::uint16_t port);

// Whether 127.0.0.1:port has a listener and every listener there is a socket of process
// pid.
bool loopback_listeners_belong_to(long pid, std::uint16_t port);

} // namespace kiv::platform
