#pragma once

#include <memory>

#include "shell/plugins/http_fetch.hpp"
#include "shell/plugins/updater.hpp"
#include "shell/shell.hpp"

namespace kiv::shell::plugins {

// The shell's plug-ins of this folder, each with its settings from the configuration.

// opener.open_url, opener.reveal_item_in_dir, and the link script in the interface.
std::unique_ptr<Plugin> opener_plugin();
// http.fetch, http.fetch_send, http.fetch_read_body, http.fetch_cancel,
// http.fetch_cancel_body.
// adjust, when given, changes the settings taken from the configuration (the end-to-end
// build trusts its loopback server's certificate this way).
std::unique_ptr<Plugin> http_fetch_plugin(std::function<void(HttpFetch::Options&)> adjust = {});
// updater.check, updater.download, updater.install, updater.download_and_install.
std::unique_ptr<Plugin> updater_plugin(std::function<void(Updater::Options&)> adjust = {});
// process.restart, process.exit; both call stop_tunnel before the process goes.
std::unique_ptr<Plugin> process_plugin(std::function<void()> stop_tunnel);

} // namespace kiv::shell::plugins
