#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/call.hpp"

namespace kiv::shell::plugins {

// The plug-ins' libsoup sessions belong to the main loop's thread, wherever a call
// arrives.
void on_main_loop(Call call, std::function<void(Call&)> body);

// An optional non-negative integer argument.
std::expected<std::optional<std::int64_t>, std::string> integer_arg(const Call& call,
                                                                    std::string_view key);

} // namespace kiv::shell::plugins
