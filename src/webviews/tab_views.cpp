#include "webviews/tab_views.hpp"

#include "webviews/tab_sessions.hpp"

namespace kiv::webviews {

TabViews::TabViews(shell::AppHandle& app, TunnelEndpoint tunnel)
    : m_app(app), m_settings(std::move(tunnel)) {}

TabViews::~TabViews() = default;

TabSessions& TabViews::sessions() {
    if (!m_sessions)
        m_sessions = std::make_unique<TabSessions>(m_app, m_settings.tunnel);
    return *m_sessions;
}

} // namespace kiv::webviews
