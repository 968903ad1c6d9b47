/*
 * Maps a file path to the content type it is served with, by matching the end of the path against
 * a fixed list of extensions.
 */
#include "manifest/assets.hpp"

#include <array>
#include <utility>

namespace kiv::manifest {

std::string_view content_type(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> types = {{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".json", "application/json"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".webp", "image/webp"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    // The first match in table order wins. The match is a case-sensitive suffix test, so
    // "/INDEX.HTML" matches nothing.
    for (auto& [ext, type] : types)
        if (path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext)
            return type;
    // Any path with no listed extension, the empty path included, is served as raw bytes.
    return "application/octet-stream";
}

} // namespace kiv::manifest
