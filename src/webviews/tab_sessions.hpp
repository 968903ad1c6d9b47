#pragma once

#include <webkit/webkit.h>

#include "shell/gref.hpp"

#include "webviews/tab_settings.hpp"

namespace kiv::shell {
class AppHandle;
}

namespace kiv::webviews {

// What tab web views share: a web context of their own (the interface's scheme is not
// registered there, so no tab can load it), one persistent network session for direct
// tabs, and one for tunnelled tabs that goes through the tunnel's SOCKS5 proxy and keeps
// its data in the tunnel's profile folder. A web view takes its session at construction only,
// so the sessions live as long as the tab views' shared state, which is the process. Made on
// the main thread.
class TabSessions {
  public:
    TabSessions(shell::AppHandle& app, const TunnelEndpoint& tunnel);

    WebKitWebContext* context() const { return m_context.get(); }
    WebKitNetworkSession* direct() const { return m_direct.get(); }
    WebKitNetworkSession* tunnelled() const { return m_tunnelled.get(); }

  private:
    shell::GRef<WebKitWebContext> m_context;
    shell::GRef<WebKitNetworkSession> m_direct;
    shell::GRef<WebKitNetworkSession> m_tunnelled;
};

} // namespace kiv::webviews
