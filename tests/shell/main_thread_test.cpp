#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <thread>

#include "shell/main_thread.hpp"

namespace {

using kiv::shell::run_on_main_thread;
using kiv::shell::run_on_main_thread_and_wait;

// No main loop runs in this test, as none does before the program's starts or after it ends:
// work handed over from a worker must still wait for the main thread, never run on the worker.
TEST(MainThread, WorkFromAWorkerRunsOnTheMainThreadOnlyEvenWithNoLoopRunning) {
    const auto main_id = std::this_thread::get_id();
    std::atomic<bool> ran{false};
    std::thread::id ran_on;
    std::thread worker([&] {
        run_on_main_thread([&] {
            ran_on = std::this_thread::get_id();
            ran = true;
        });
    });
    worker.join();
    EXPECT_FALSE(ran) << "ran on the worker, beside the main thread";
    while (!ran)
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(ran_on, main_id);
}

TEST(MainThread, AWorkerWaitsForItsWorkOnTheMainThread) {
    const auto main_id = std::this_thread::get_id();
    std::atomic<bool> finished{false};
    std::thread::id ran_on;
    std::thread worker([&] {
        run_on_main_thread_and_wait([&] { ran_on = std::this_thread::get_id(); });
        finished = true;
    });
    while (!finished)
        g_main_context_iteration(nullptr, FALSE);
    worker.join();
    EXPECT_EQ(ran_on, main_id);

    // On the main thread itself it runs at once, loop or no loop.
    bool at_once = false;
    run_on_main_thread_and_wait([&] { at_once = true; });
    run_on_main_thread([&] { EXPECT_TRUE(at_once); });
    EXPECT_TRUE(at_once);
}

} // namespace
