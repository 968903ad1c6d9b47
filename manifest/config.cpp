#include "manifest/config.hpp"

#include <cstdlib>

namespace kiv::manifest {

namespace {

std::string setting(const char* env, std::string fallback) {
    const char* v = std::getenv(env);
    return v && *v ? std::string(v) : std::move(fallback);
}

} // namespace

std::string interface_csp() {
    // No IPC origin and no development server: the bridge is a script message handler,
    // and the released program serves only its embedded assets.
    return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
           "img-src 'self' data: blob: https://icons.duckduckgo.com; "
           "media-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'";
}

AppConfig build_context() {
    AppConfig c;
    c.csp = interface_csp();
    // The trust anchors (where updates come from, the key they must be signed with, where the
    // interface's requests may go) are compiled in; nothing from outside changes them.
    c.updater.endpoint = "https://update.kivbrowser.com/latest.json";
    c.updater.pubkey =
        "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgOTk3NDVGQjA4QjYxMTcwMwpSV1FERjJHTHNG"
        "OTBtZnNTNWIvSXFORVRaMEk1cmZER2NTaVZSMmZJWWgxMlNFSlVuY1k1V2x6SQo=";
    c.http_allow_hosts = {"duckduckgo.com",    "suggestqueries.google.com",
                          "suggest.yandex.ru", "www.bing.com",
                          "api.groq.com",      "api.openai.com",
                          "openrouter.ai",     "api.anthropic.com"};
    c.tunnel_server_host = setting("KIV_TUNNEL_SERVER_HOST", "tunnel.kivbrowser.com");
    return c;
}

} // namespace kiv::manifest
