#pragma once

#include <functional>

namespace kiv::shell {

// Hands fn to the main loop's thread; runs it at once when already there. From another thread
// it always waits for the main loop, even when the loop isn't running (at start and at exit).
void run_on_main_thread(std::function<void()> fn);

// Runs fn on the main thread and waits until it has run; on the main thread, at once.
void run_on_main_thread_and_wait(std::function<void()> fn);

} // namespace kiv::shell
