#pragma once

#include <cstdint>

namespace kiv::platform {

// Whether a listening socket could take 127.0.0.1:port now (a bind test; connections
// lingering after their close don't count).
bool loopback_port_free(std::uint16_t port);

// Whether something accepts a connection on 127.0.0.1:port now: one plain blocking connect,
// closed at once.
bool loopback_port_answers(std::uint16_t port);

// Whether 127.0.0.1:port has a listener and every listener there is a socket of process
// pid.
bool loopback_listeners_belong_to(long pid, std::uint16_t port);

} // namespace kiv::platform
