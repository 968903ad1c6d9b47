#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kiv::bridge {

// The first argument (the program's path included) that begins with the bytes "http://"
// or "https://", taken whole as it stands.
std::optional<std::string> startup_url_rule(const std::vector<std::string>& args);

// The start-up URL slot: filled once by run, emptied by take_startup_url.
void store_startup_url(std::optional<std::string> url);
std::optional<std::string> take_startup_url_value();
// What the slot holds, left in it: the native side starts loading it before the interface
// takes it.
std::optional<std::string> peek_startup_url_value();

} // namespace kiv::bridge
