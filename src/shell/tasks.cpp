#include "shell/tasks.hpp"

#include <glib.h>

#include <thread>

namespace kiv::shell {

namespace {

void run_work(gpointer data, gpointer) {
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(data));
    (*work)();
}

// The shared asynchronous runtime: one pool for the life of the process.
GThreadPool* pool() {
    static GThreadPool* p = [] {
        unsigned n = std::max(4u, std::thread::hardware_concurrency());
        return g_thread_pool_new(run_work, nullptr, static_cast<gint>(n), FALSE, nullptr);
    }();
    return p;
}

} // namespace

void spawn_task(std::function<void()> work) {
    g_thread_pool_push(pool(), new std::function<void()>(std::move(work)), nullptr);
}

} // namespace kiv::shell
