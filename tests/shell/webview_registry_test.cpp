#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>
#include <utility>
#include <vector>

#include "shell/webview_registry.hpp"

namespace {

using kiv::shell::WebviewRegistry;

// GLib's warnings and criticals while it is in scope, which a test expects to be none.
class LogWatch {
  public:
    LogWatch() { m_previous = g_log_set_default_handler(&LogWatch::on_log, this); }
    ~LogWatch() { g_log_set_default_handler(m_previous, nullptr); }
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;
    const std::vector<std::string>& alarms() const { return m_alarms; }

  private:
    static void on_log(const char* domain, GLogLevelFlags level, const char* message,
                       gpointer self) {
        if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING))
            static_cast<LogWatch*>(self)->m_alarms.push_back(std::string(domain ? domain : "") +
                                                             ": " + message);
    }
    GLogFunc m_previous;
    std::vector<std::string> m_alarms;
};

class WebviewRegistryTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check()); }

    void SetUp() override {
        m_window = GTK_WINDOW(gtk_window_new());
        m_overlay = GTK_OVERLAY(gtk_overlay_new());
        gtk_window_set_child(m_window, GTK_WIDGET(m_overlay));
        m_main = WEBKIT_WEB_VIEW(webkit_web_view_new());
        gtk_overlay_set_child(m_overlay, GTK_WIDGET(m_main));
    }
    void TearDown() override {
        if (m_window)
            gtk_window_destroy(m_window);
    }

    GtkWindow* m_window = nullptr;
    GtkOverlay* m_overlay = nullptr;
    WebKitWebView* m_main = nullptr;
};

// At exit GTK destroys the window, and with it the overlay and every web view under it, before
// the registry goes: the registry must neither hand out the freed views nor touch the overlay.
TEST_F(WebviewRegistryTest, OutlivesItsWindowWithoutWarnings) {
    LogWatch watch;
    {
        WebviewRegistry registry(m_overlay);
        registry.add_named("main", m_main);
        registry.add_child("tab", WEBKIT_WEB_VIEW(webkit_web_view_new()), {0, 40, 300, 200});
        registry.add_child("popup", WEBKIT_WEB_VIEW(webkit_web_view_new()), {10, 10, 50, 50}, true);
        ASSERT_NE(registry.find("tab"), nullptr);

        gtk_window_destroy(std::exchange(m_window, nullptr));

        EXPECT_EQ(registry.find("tab"), nullptr);
        EXPECT_EQ(registry.find("popup"), nullptr);
        EXPECT_FALSE(registry.set_bounds("tab", {0, 0, 10, 10}));
        EXPECT_FALSE(registry.remove("popup"));
        EXPECT_EQ(registry.find("main"), nullptr);
        EXPECT_EQ(registry.labels(), std::vector<std::string>{});
    }
    EXPECT_EQ(watch.alarms(), std::vector<std::string>{});
}

} // namespace
