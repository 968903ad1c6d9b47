#include "shell/main_thread.hpp"

#include <glib.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace kiv::shell {

namespace {

gboolean run_once(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void destroy_fn(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

} // namespace

void run_on_main_thread(std::function<void()> fn) {
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once,
                               new std::function<void()>(std::move(fn)), destroy_fn);
}

void run_on_main_thread_and_wait(std::function<void()> fn) {
    if (g_main_context_is_owner(g_main_context_default())) {
        fn();
        return;
    }
    struct Done {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    run_on_main_thread([fn = std::move(fn), done] {
        fn();
        std::lock_guard lock(done->m);
        done->done = true;
        done->cv.notify_all();
    });
    std::unique_lock lock(done->m);
    done->cv.wait(lock, [&] { return done->done; });
}

} // namespace kiv::shell
