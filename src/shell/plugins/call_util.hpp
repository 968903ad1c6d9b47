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

std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);

} // namespace kiv::shell::plugins
