#pragma once

#include <cstdint>
#include <optional>

namespace kiv::platform {

// The machine's physical memory in bytes, or nothing when it can't be told.
std::optional<std::uint64_t> physical_memory_bytes();

} // namespace kiv::platform
