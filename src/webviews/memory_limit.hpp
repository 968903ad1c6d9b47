#pragma once

#include <cstdint>
#include <optional>

namespace kiv::webviews {

// The memory a tab's web process may take, in MB, before the engine ends it (the tab then shows
// its crash notice): half the machine's memory, at most 3 GB, so that one runaway page can't
// take the machine. 3 GB when the machine's memory is unknown.
unsigned web_process_memory_limit_mb(std::optional<std::uint64_t> machine_bytes);

} // namespace kiv::webviews
