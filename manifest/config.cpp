#include "manifest/config.hpp"

#include <cstdlib>
#include <sstream>

namespace kiv::manifest {

namespace {

std::string setting(const char* env, std::string fallback) {
    const char* v = std::getenv(env);
    return v && *v ? std::string(v) : std::move(fallback);
}

std::vector<std::string> host_list(const char* env, std::vector<std::string> fallback) {
    const char* v = std::getenv(env);
    if (!v || !*v)
        return fallback;
    std::vector<std::string> hosts;
    std::istringstream in(v);
    for (std::string h; std::getline(in, h, ',');)
        if (!h.empty())
            hosts.push_back(h);
    return hosts;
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
    c.updater.endpoint =
        setting("KIV_UPDATE_ENDPOINT", "https://update.kivbrowser.com/latest.json");
    c.updater.pubkey = setting(
        "KIV_UPDATE_PUBKEY",
        "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgOTk3NDVGQjA4QjYxMTcwMwpSV1FERjJHTHNG"
        "OTBtZnNTNWIvSXFORVRaMEk1cmZER2NTaVZSMmZJWWgxMlNFSlVuY1k1V2x6SQo=");
    c.http_allow_hosts =
        host_list("KIV_HTTP_ALLOW_HOSTS", {"duckduckgo.com", "suggestqueries.google.com",
                                           "suggest.yandex.ru", "www.bing.com", "api.groq.com",
                                           "api.openai.com", "openrouter.ai", "api.anthropic.com"});
    c.tunnel_server_host = setting("KIV_TUNNEL_SERVER_HOST", "tunnel.kivbrowser.com");
    return c;
}

} // namespace kiv::manifest
