#pragma once

#include <memory>

#include "webviews/pending_views.hpp"
#include "webviews/tab_settings.hpp"

namespace kiv::shell {
class AppHandle;
}

namespace kiv::webviews {

class TabSessions;

// What every tab web view shares: the application its events go to, the settings handed down
// to them, their sessions and the views waiting for their tabs. One for the program's whole
// run; every tab view's object refers to it.
class TabViews {
  public:
    TabViews(shell::AppHandle& app, TunnelEndpoint tunnel);
    ~TabViews();
    TabViews(const TabViews&) = delete;
    TabViews& operator=(const TabViews&) = delete;

    shell::AppHandle& app() const { return m_app; }
    TabSettings& settings() { return m_settings; }
    // Made at first use, on the main thread only.
    TabSessions& sessions();
    PendingViews& pending() { return m_pending; }

  private:
    shell::AppHandle& m_app;
    TabSettings m_settings;
    std::unique_ptr<TabSessions> m_sessions;
    PendingViews m_pending;
};

} // namespace kiv::webviews
