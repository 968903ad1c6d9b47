/*
 * Keeps the start-up URL in one process-wide slot behind a mutex, so it can be stored, peeked at
 * or taken from any thread; a take empties the slot, so only the first take sees the URL.
 */
#include "bridge/startup.hpp"

#include <mutex>
#include <string_view>
#include <utility>

namespace kiv::bridge {

namespace {

struct StartupUrlSlot {
    std::mutex lock;
    std::optional<std::string> url;
};

// A function-local static, built on first use.
StartupUrlSlot& startup_url() {
    static StartupUrlSlot slot;
    return slot;
}

} // namespace

std::optional<std::string> startup_url_rule(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        std::string_view s = a;
        if (s.starts_with("http://") || s.starts_with("https://"))
            return a;
    }
    return std::nullopt;
}

void store_startup_url(std::optional<std::string> url) {
    std::lock_guard guard(startup_url().lock);
    startup_url().url = std::move(url);
}

std::optional<std::string> take_startup_url_value() {
    std::lock_guard guard(startup_url().lock);
    return std::exchange(startup_url().url, std::nullopt);
}

std::optional<std::string> peek_startup_url_value() {
    std::lock_guard guard(startup_url().lock);
    return startup_url().url;
}

} // namespace kiv::bridge
