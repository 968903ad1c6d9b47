#pragma once

#include <atomic>

namespace kiv::bridge {

// Whether tab navigations are checked against the ad-host list. True at start; only
// set_adblock writes it, every tab's navigation filter reads it anew.
std::atomic<bool>& adblock_enabled();

} // namespace kiv::bridge
