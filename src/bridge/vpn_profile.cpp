#include "bridge/tunnel.hpp"
#include "platform/folders.hpp"

namespace kiv::bridge {

std::optional<std::filesystem::path> vpn_profile_dir() {
    auto base = platform::local_data_dir();
    if (!base)
        return std::nullopt;
    // path's operator/ adds a separator only where the base lacks one.
    return *base / "Kiv" / "vpn-profile";
}

} // namespace kiv::bridge
