/*
 * Derives the web process's memory ceiling in MB from the machine's size.
 */
#include "webviews/memory_limit.hpp"

#include <algorithm>

namespace kiv::webviews {

namespace {

constexpr std::uint64_t kMb = 1024 * 1024;
constexpr unsigned kMostMb = 3072;

} // namespace

unsigned web_process_memory_limit_mb(std::optional<std::uint64_t> machine_bytes) {
    // Under 1 MiB counts as unknown. An 8 GiB machine gives 4096, which is capped to 3072.
    if (!machine_bytes || *machine_bytes < kMb)
        return kMostMb;
    return static_cast<unsigned>(std::min<std::uint64_t>(*machine_bytes / 2 / kMb, kMostMb));
}

} // namespace kiv::webviews
