#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/asset_server.hpp"
#include "shell/gref.hpp"
#include "shell/interface_storage.hpp"
#include "shell/ipc_endpoint.hpp"

namespace kiv::shell {

// The interface's own web view: the embedded interface served under its scheme, the command
// bridge that only its documents reach, and nothing but its own origin ever loaded. It keeps
// its data (the interface's stored state) in a session of its own, and opens no windows.
class InterfaceView {
  public:
    struct Options {
        AssetServer assets;
        // Run at document start, after the bridge's own script, in this order.
        std::vector<std::string> scripts;
        // The document the interface starts with, under the interface's origin.
        std::string start_page;
        // A document of the interface is about to replace the one before.
        std::function<void()> on_new_document;
    };
    InterfaceView(Options options, AppHandle& app, std::string window_label,
                  IpcEndpoint::Dispatch dispatch);
    ~InterfaceView();
    InterfaceView(const InterfaceView&) = delete;
    InterfaceView& operator=(const InterfaceView&) = delete;

    // Floating until the window takes it.
    WebKitWebView* view() const { return m_view; }
    void load();
    // Runs script in the interface's document (events go this way); nothing once the view is
    // gone with its window.
    void evaluate(const std::string& script);

  private:
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);

    IpcEndpoint m_ipc;
    std::string m_start_page;
    std::function<void()> m_on_new_document;
    // Outlives the session that keeps its files there.
    std::optional<InterfaceStorage> m_storage;
    GRef<WebKitWebContext> m_context;
    GRef<WebKitNetworkSession> m_session;
    WebKitWebView* m_view = nullptr; // owned by the window's widget tree
    bool m_gone = false;
};

} // namespace kiv::shell
