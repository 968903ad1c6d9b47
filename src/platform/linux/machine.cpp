/*
 * Physical memory size as the page count times the page size, both from sysconf, or nothing when
 * either can't be read.
 */
#include "platform/machine.hpp"

#include <unistd.h>

namespace kiv::platform {

std::optional<std::uint64_t> physical_memory_bytes() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
}

} // namespace kiv::platform
