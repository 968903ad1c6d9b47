#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

namespace kiv::webviews {

// The tunnel as tunnelled tabs see it: its local SOCKS5 port on 127.0.0.1, and the folder
// their browser data goes in (nothing: they keep it in memory only).
struct TunnelEndpoint {
    std::uint16_t socks_port = 0;
    std::optional<std::filesystem::path> profile_dir;
};

// What the tab views read of the rest of the program, handed down when it starts.
struct TabSettings {
    explicit TabSettings(TunnelEndpoint endpoint) : tunnel(std::move(endpoint)) {}

    // Whether navigations are checked against the ad-host list: true at start, written by
    // set_adblock, read anew at every navigation of every tab, those made earlier included.
    std::atomic<bool> adblock{true};
    const TunnelEndpoint tunnel;
};

} // namespace kiv::webviews
