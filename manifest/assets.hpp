#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace kiv::manifest {

// One file of the built interface: its path key ("/index.html", "/assets/…"), its bytes
// compressed with Brotli, and its size once decompressed.
struct Asset {
    std::string_view path;
    std::string_view brotli;
    std::size_t size;
};

const std::vector<Asset>& interface_assets();

// The content type served for a path, from its extension.
std::string_view content_type(std::string_view path);

} // namespace kiv::manifest
