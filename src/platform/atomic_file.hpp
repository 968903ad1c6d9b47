#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kiv::platform {

// Puts text at path in one step: written to a fresh file beside it (created exclusively,
// never through a link), then renamed over the old one, so readers see the old file or the
// whole new one, and a link planted at path is replaced rather than followed. The file gets
// the permissions perms. The error is the display text of the system error; nothing is left
// behind on failure.
std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view text, std::filesystem::perms perms);

} // namespace kiv::platform
