/*
 * Keeps the ad-blocking switch in one function-local static atomic, starting true.
 */
#include "bridge/adblock.hpp"

namespace kiv::bridge {

std::atomic<bool>& adblock_enabled() {
    static std::atomic<bool> flag{true};
    return flag;
}

} // namespace kiv::bridge
