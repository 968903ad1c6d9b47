#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/listeners.hpp"

namespace kiv::platform {

// The socket inodes of the listeners in a /proc/net/tcp or /proc/net/tcp6 table that
// answer connections to 127.0.0.1:port: those on 127.0.0.1, on every address, or on the
// IPv6 forms of either.
std::vector<unsigned long> loopback_listener_inodes(std::string_view table, std::uint16_t port);

} // namespace kiv::platform
