#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "shell/shell.hpp"

namespace kiv::shell {

// The user's protected per-user store, the desktop's Secret Service: one secret per key,
// for what must never sit in clear in the interface's local storage. Each call blocks on
// D-Bus, so commands run them on a worker. Errors name the service's own message.
std::expected<std::optional<std::string>, std::string> secret_lookup(const std::string& key);
std::expected<void, std::string> secret_save(const std::string& key, const std::string& value);
std::expected<void, std::string> secret_clear(const std::string& key);

// secret.get {key} → the string or null, secret.set {key, value} → null,
// secret.delete {key} → null.
std::unique_ptr<Plugin> secret_store_plugin();

} // namespace kiv::shell
