#pragma once

#include <functional>

namespace kiv::shell {

// Hands fn to the main loop's thread; runs it at once when already there.
void run_on_main_thread(std::function<void()> fn);

// Runs fn on the main thread and waits until it has run (from a worker thread only).
void run_on_main_thread_and_wait(std::function<void()> fn);

} // namespace kiv::shell
