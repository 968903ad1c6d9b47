#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "manifest/version.hpp"

namespace kiv::manifest {

struct WindowConfig {
    std::string label = "main";
    std::string url = "index.html";
    std::string title = "Kiv";
    int width = 1280;
    int height = 820;
    int min_width = 900;
    int min_height = 600;
    bool transparent = true;
    bool decorations = false;
};

struct UpdaterConfig {
    std::string endpoint;
    // The base64 of the minisign public key's two-line text.
    std::string pubkey;
};

// The whole compiled-in configuration. The tunnel server's host can be overridden by an
// environment variable, read once when the context is built; see the README.
struct AppConfig {
    std::string product_name = "Kiv";
    std::string version{kVersion};
    std::string identifier = "com.kiv.browser";
    std::string short_name = "kiv";
    WindowConfig window;
    std::string csp;
    UpdaterConfig updater;
    std::vector<std::string> http_allow_hosts;
    std::string tunnel_server_host;
};

// Builds the configuration once at start-up, before the event loop runs.
AppConfig build_context();

// The content security policy of the interface document.
std::string interface_csp();

// The shell commands that the interface web view of `main` may call (local content only).
const std::vector<std::string_view>& permitted_shell_commands();
bool shell_command_permitted(std::string_view name);

} // namespace kiv::manifest
