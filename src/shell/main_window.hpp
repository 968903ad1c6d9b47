#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>

#include "shell/app_handle.hpp"
#include "shell/gref.hpp"
#include "shell/interface_storage.hpp"
#include "shell/webview_registry.hpp"

namespace kiv::shell {

class Shell;

// The interface's scheme: documents of the embedded interface are served under it.
inline constexpr const char* kInterfaceScheme = "kivapp";
inline constexpr const char* kInterfaceOrigin = "kivapp://app";

// The window `main`: an undecorated transparent window whose overlay holds the interface
// web view, with the tab and pop-up web views placed above it.
class MainWindow final : public WindowHandle {
  public:
    MainWindow(Shell& shell, GtkApplication* app);
    ~MainWindow() override;

    std::expected<void, std::string> minimize() override;
    std::expected<void, std::string> unminimize() override;
    std::expected<bool, std::string> is_maximized() override;
    std::expected<void, std::string> maximize() override;
    std::expected<void, std::string> unmaximize() override;
    std::expected<void, std::string> close() override;
    std::expected<void, std::string> set_focus() override;
    std::expected<void, std::string> start_dragging();
    std::expected<void, std::string> toggle_maximize();

    GtkWindow* gtk_window() const { return m_window; }
    GtkOverlay* overlay() const { return m_overlay; }
    WebKitWebView* interface_view() const { return m_view; }
    WebviewRegistry& webviews() { return *m_registry; }
    void load_interface();
    // Runs script in the interface document (events go this way).
    void evaluate_in_interface(const std::string& script);

  private:
    std::expected<void, std::string> reachable() const;
    void build_interface_view();
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                               WebKitScriptMessageReply* reply, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static gboolean on_close_request(GtkWindow*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_capture_event(GtkEventControllerLegacy*, GdkEvent* event, gpointer self);

    Shell& m_shell;
    GtkWindow* m_window = nullptr;
    GtkOverlay* m_overlay = nullptr;
    WebKitWebView* m_view = nullptr;
    // Outlives the session that keeps its files there.
    std::optional<InterfaceStorage> m_storage;
    GRef<WebKitWebContext> m_context;
    GRef<WebKitNetworkSession> m_session;
    std::unique_ptr<WebviewRegistry> m_registry;
    void begin_move();
    // The press that may start a window move, and whether the pointer still holds it.
    GdkEvent* m_last_press = nullptr;
    bool m_button_held = false;
    bool m_drag_armed = false;
    double m_pointer_x = 0;
    double m_pointer_y = 0;
    bool m_gone = false;
};

} // namespace kiv::shell
