#pragma once

#include <memory>

#include "shell/shell.hpp"

namespace kiv::shell {

// The answers of a keyring that holds the secret out of reach, as opposed to one that has
// no such secret (null): locked (its unlock prompt dismissed, or nobody there to show it),
// or silent for the whole time a call may take.
inline constexpr const char* secret_locked_error = "the keyring is locked";
inline constexpr const char* secret_no_answer_error = "the keyring did not answer in 20 s";

// The user's protected per-user store, the desktop's Secret Service: one secret per key,
// for what must never sit in clear in the interface's local storage.
// secret.get {key} → the string, or null when there is no such secret;
// secret.set {key, value} → null; secret.delete {key} → null.
// Without a Secret Service the error starts with "protected store unavailable: "; a
// locked or silent one answers the errors above, another refusal "the keyring refused: "
// and the service's message.
std::unique_ptr<Plugin> secret_store_plugin();

} // namespace kiv::shell
