#pragma once

#include <memory>

#include "shell/shell.hpp"

namespace kiv::shell::plugins {

// The shell's plug-ins of this folder, each with its settings from the configuration.

// opener.open_url, opener.reveal_item_in_dir, and the link script in the interface.
std::unique_ptr<Plugin> opener_plugin();
// http.fetch, http.fetch_send, http.fetch_read_body, http.fetch_cancel,
// http.fetch_cancel_body.
std::unique_ptr<Plugin> http_fetch_plugin();
// updater.check, updater.download, updater.install, updater.download_and_install.
std::unique_ptr<Plugin> updater_plugin();
// process.restart, process.exit.
std::unique_ptr<Plugin> process_plugin();

} // namespace kiv::shell::plugins
