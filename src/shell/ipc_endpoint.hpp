#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <string>

#include "shell/app_handle.hpp"
#include "shell/call.hpp"
#include "shell/gref.hpp"

namespace kiv::shell {

// The native end of the interface's command bridge (ipc.js is the other): a "kiv" script
// message with a reply, carrying {cmd, args} as JSON text, becomes a call from the interface's
// view in the window window_label, handed to dispatch on the main thread. Its answer, given
// from any thread, goes back on the main thread as {ok: true, value} or {ok: false, error}. A
// message from a document that is not the embedded interface is refused.
class IpcEndpoint {
  public:
    using Dispatch = std::function<void(Call)>;
    IpcEndpoint(AppHandle& app, std::string window_label, Dispatch dispatch);
    ~IpcEndpoint();
    IpcEndpoint(const IpcEndpoint&) = delete;
    IpcEndpoint& operator=(const IpcEndpoint&) = delete;

    // Registers the bridge's message handler on content, which only the interface's view
    // carries: no other web view can even see the bridge. view is the one whose document may
    // call; it outlives this endpoint's handler.
    void attach(WebKitUserContentManager* content, WebKitWebView* view);

  private:
    static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                               WebKitScriptMessageReply* reply, gpointer self);

    AppHandle& m_app;
    std::string m_window_label;
    Dispatch m_dispatch;
    GRef<WebKitUserContentManager> m_content;
    WebKitWebView* m_view = nullptr;
};

} // namespace kiv::shell
