#pragma once

#include <optional>
#include <string_view>

#include "platform/process_info.hpp"

namespace kiv::platform {

// Reads the text of /proc/<pid>/stat. The command name in parentheses may hold blanks and
// parentheses of its own, so the fields are counted from its last closing parenthesis.
std::optional<ProcessStat> parse_process_stat(std::string_view text);

} // namespace kiv::platform
