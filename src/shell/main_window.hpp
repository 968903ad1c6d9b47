#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <string>

#include "manifest/config.hpp"
#include "shell/app_handle.hpp"
#include "shell/webview_registry.hpp"

namespace kiv::shell {

enum class WindowEvent { CloseRequested, Destroyed };

// The window `main`: an undecorated transparent window whose overlay holds the interface's
// web view, with the tab and pop-up web views placed above it by the registry; its resize
// borders, the window moves the title bar's drag region starts, and the window operations
// that commands ask for.
class MainWindow final : public WindowHandle {
  public:
    // on_event hears the window's close request and its destruction.
    MainWindow(GtkApplication* app, const manifest::WindowConfig& config,
               WebKitWebView* interface_view, std::function<void(WindowEvent)> on_event);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    std::expected<void, std::string> minimize() override;
    std::expected<void, std::string> unminimize() override;
    std::expected<bool, std::string> is_maximized() override;
    std::expected<void, std::string> maximize() override;
    std::expected<void, std::string> unmaximize() override;
    std::expected<void, std::string> close() override;
    std::expected<void, std::string> set_focus() override;
    std::expected<void, std::string> start_dragging() override;

    GtkWindow* gtk_window() const { return m_window; }
    GtkOverlay* overlay() const { return m_overlay; }
    WebKitWebView* interface_view() const { return m_view; }
    WebviewRegistry& webviews() { return *m_registry; }

  private:
    std::expected<void, std::string> reachable() const;
    void begin_move();
    static gboolean on_close_request(GtkWindow*, gpointer self);
    void end_page_processes();
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_capture_event(GtkEventControllerLegacy*, GdkEvent* event, gpointer self);

    std::function<void(WindowEvent)> m_on_event;
    GtkWindow* m_window = nullptr;
    GtkOverlay* m_overlay = nullptr;
    WebKitWebView* m_view = nullptr;
    GtkEventController* m_capture = nullptr;
    std::unique_ptr<WebviewRegistry> m_registry;
    // The press that may start a window move, and whether the pointer still holds it.
    GdkEvent* m_last_press = nullptr;
    bool m_button_held = false;
    bool m_drag_armed = false;
    double m_pointer_x = 0;
    double m_pointer_y = 0;
    bool m_gone = false;
};

} // namespace kiv::shell
