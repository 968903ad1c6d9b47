#pragma once

#include <functional>

#include <glib.h>

namespace kiv::test {

// Runs GLib's default main context, where the program hears of ended children and other
// sources, until done() holds or ten seconds have passed; done()'s last answer.
inline bool run_main_until(const std::function<bool()>& done) {
    bool late = false;
    guint timer = g_timeout_add_seconds(
        10,
        +[](gpointer late) {
            *static_cast<bool*>(late) = true;
            return G_SOURCE_REMOVE;
        },
        &late);
    while (!done() && !late)
        g_main_context_iteration(nullptr, TRUE);
    if (!late)
        g_source_remove(timer);
    return done();
}

// Dispatches whatever is ready on the default main context, without waiting.
inline void drain_main() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

} // namespace kiv::test
