/*
 * Checks the web process memory limit: half the machine's memory in MB, capped at 3072.
 */
#include "webviews/memory_limit.hpp"

#include <gtest/gtest.h>

namespace {

using kiv::webviews::web_process_memory_limit_mb;

TEST(WebProcessMemoryLimit, HalfTheMachineAtMostThreeGb) {
    constexpr std::uint64_t mb = 1024 * 1024;
    struct Case {
        std::optional<std::uint64_t> machine;
        unsigned limit;
    };
    // An unknown or zero size gives the cap. One byte over 4095 MB still yields 2047, so halving
    // rounds down.
    const Case cases[] = {
        {std::nullopt, 3072},  {0, 3072},          {1024 * mb, 512},
        {2048 * mb, 1024},     {4096 * mb, 2048},  {6144 * mb, 3072},
        {8192 * mb, 3072},     {24103 * mb, 3072}, {std::uint64_t(1) << 50, 3072},
        {4095 * mb + 1, 2047},
    };
    for (const Case& c : cases)
        EXPECT_EQ(web_process_memory_limit_mb(c.machine), c.limit)
            << (c.machine ? *c.machine / mb : 0);
}

} // namespace
