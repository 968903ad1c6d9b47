#pragma once

#include <memory>

#include "webviews/pending_views.hpp"
#include "webviews/site_permissions.hpp"
#include "webviews/tab_settings.hpp"

namespace kiv::shell {
class AppHandle;
}

namespace kiv::webviews {

class AdFilter;
class TabSessions;

// What every tab web view shares: the application its events go to, the settings handed down
// to them, their sessions, the views waiting for their tabs and the user's answers to the
// sites' permission requests. One for the program's whole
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
    // The ad-host list as the engine's content filter; made at first use, on the main thread.
    AdFilter& ad_filter();
    PendingViews& pending() { return m_pending; }
    // The user's answers to the sites' permission requests, for the program's run.
    SitePermissions& site_permissions() { return m_site_permissions; }

  private:
    shell::AppHandle& m_app;
    TabSettings m_settings;
    std::unique_ptr<TabSessions> m_sessions;
    std::unique_ptr<AdFilter> m_ad_filter;
    PendingViews m_pending;
    SitePermissions m_site_permissions;
};

} // namespace kiv::webviews
