#include "shell/main_thread.hpp"

#include <glib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace kiv::shell {

namespace {

// The thread that started the process, which is the one that runs the main loop.
const std::thread::id main_thread_id = std::this_thread::get_id();

bool on_main_thread() {
    return std::this_thread::get_id() == main_thread_id;
}

gboolean run_once(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void destroy_fn(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

} // namespace

void run_on_main_thread(std::function<void()> fn) {
    if (on_main_thread()) {
        fn();
        return;
    }
    // Never g_main_context_invoke from here: whenever no thread holds the main context (before
    // the main loop starts, once it has ended at exit) it runs the function at once on the
    // calling worker, which would then touch GTK and the engine's objects beside the main thread.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, run_once, new std::function<void()>(std::move(fn)), destroy_fn);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

void run_on_main_thread_and_wait(std::function<void()> fn) {
    if (on_main_thread()) {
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
