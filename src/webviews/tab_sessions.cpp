#include "webviews/tab_sessions.hpp"

#include <filesystem>
#include <string>

#include "platform/folders.hpp"
#include "platform/machine.hpp"
#include "webviews/memory_limit.hpp"
#include "webviews/tab_downloads.hpp"

namespace kiv::webviews {

namespace {

std::filesystem::path cache_folder(const char* leaf) {
    return std::filesystem::path(g_get_user_cache_dir()) / "Kiv" / leaf;
}

// A persistent session keeps its cookies too: without a cookie store of its own WebKit
// holds them in memory only, and every sign-in would end with the program.
shell::GRef<WebKitNetworkSession> persistent_session(const std::filesystem::path& data,
                                                     const std::filesystem::path& cache) {
    auto session = shell::GRef<WebKitNetworkSession>::adopt(
        webkit_network_session_new(data.c_str(), cache.c_str()));
    std::error_code ec;
    std::filesystem::create_directories(data, ec);
    auto cookies = (data / "cookies.sqlite").string();
    webkit_cookie_manager_set_persistent_storage(
        webkit_network_session_get_cookie_manager(session.get()), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return session;
}

// How often a web process weighs itself against its limit. The engine's own 30 seconds would let
// a page that grows by hundreds of MB a second far past it; each weighing reads the process's
// whole memory map, which an idle page pays for.
constexpr double kMemoryPollSeconds = 5;

unsigned memory_limit_mb() {
    // Lets the tests reach the limit with a page of a few hundred MB.
    const char* test_limit = g_getenv("KIV_TEST_WEB_PROCESS_MEMORY_MB");
    if (test_limit && g_getenv("KIV_TEST_CONTROL")) {
        guint64 mb = g_ascii_strtoull(test_limit, nullptr, 10);
        if (mb > 0 && mb < G_MAXUINT)
            return static_cast<unsigned>(mb);
    }
    return web_process_memory_limit_mb(platform::physical_memory_bytes());
}

// Left to itself the engine never ends a web process for its memory: a page could take the
// machine. At the limit the process ends and the tab shows its crash notice.
shell::GRef<WebKitWebContext> limited_context() {
    g_autoptr(WebKitMemoryPressureSettings) memory = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(memory, memory_limit_mb());
    webkit_memory_pressure_settings_set_kill_threshold(memory, 1.0);
    webkit_memory_pressure_settings_set_poll_interval(memory, kMemoryPollSeconds);
    return shell::GRef<WebKitWebContext>::adopt(WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", memory, nullptr)));
}

} // namespace

TabSessions::TabSessions(shell::AppHandle& app, const TunnelEndpoint& tunnel) {
    // A web browser's cache model keeps the web processes of closed tabs for reuse and every
    // page left in a back/forward cache: with many tabs opened and closed, the memory never
    // comes back. A document browser keeps neither. The model is one for the whole program,
    // and a context sizes its cache of spare processes from it when it is made, so it is set
    // (through a context of no other use) before the tabs' context is made.
    {
        auto model = shell::GRef<WebKitWebContext>::adopt(webkit_web_context_new());
        webkit_web_context_set_cache_model(model.get(), WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    }
    m_context = limited_context();

    if (auto base = platform::local_data_dir())
        m_direct = persistent_session(*base / "Kiv" / "tabs", cache_folder("tabs"));
    else
        m_direct = shell::GRef<WebKitNetworkSession>::adopt(webkit_network_session_new_ephemeral());

    // Without a folder to keep its data in, a tunnelled tab still goes through the tunnel:
    // its data then lasts only as long as the program, and nothing of it mixes with the
    // direct tabs' data.
    if (tunnel.profile_dir)
        m_tunnelled = persistent_session(*tunnel.profile_dir, cache_folder("vpn-profile"));
    else
        m_tunnelled =
            shell::GRef<WebKitNetworkSession>::adopt(webkit_network_session_new_ephemeral());
    std::string proxy = "socks5://127.0.0.1:" + std::to_string(static_cast<int>(tunnel.socks_port));
    g_autoptr(WebKitNetworkProxySettings) settings =
        webkit_network_proxy_settings_new(proxy.c_str(), nullptr);
    webkit_network_session_set_proxy_settings(m_tunnelled.get(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                              settings);

    connect_download_handler(app, m_direct.get());
    connect_download_handler(app, m_tunnelled.get());
}

} // namespace kiv::webviews
