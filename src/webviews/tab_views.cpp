/*
 * Keeps the application and the settings built from the tunnel endpoint; sessions and the ad
 * filter are made on first request.
 */
#include "webviews/tab_views.hpp"

#include <glib.h>

#include "webviews/ad_filter.hpp"
#include "webviews/tab_sessions.hpp"

namespace kiv::webviews {

TabViews::TabViews(shell::AppHandle& app, TunnelEndpoint tunnel)
    : m_app(app), m_settings(std::move(tunnel)) {}

// Defined here, where TabSessions and AdFilter are complete types, so the unique_ptr members can
// delete them.
TabViews::~TabViews() = default;

TabSessions& TabViews::sessions() {
    if (!m_sessions)
        m_sessions = std::make_unique<TabSessions>(m_app, m_settings.tunnel);
    return *m_sessions;
}

AdFilter& TabViews::ad_filter() {
    if (!m_ad_filter)
        m_ad_filter = std::make_unique<AdFilter>(std::filesystem::path(g_get_user_cache_dir()) /
                                                 "Kiv" / "content-filters");
    return *m_ad_filter;
}

} // namespace kiv::webviews
