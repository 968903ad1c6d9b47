#pragma once

#include <functional>

namespace kiv::shell {

// Runs work on the shared pool of worker threads; the caller never waits for it.
void spawn_task(std::function<void()> work);

} // namespace kiv::shell
