#include <gtest/gtest.h>

#include <set>

#include "manifest/assets.hpp"
#include "manifest/config.hpp"

TEST(Permissions, TheInterfaceGetsExactlyItsShellCommands) {
    const auto& names = kiv::manifest::permitted_shell_commands();
    EXPECT_EQ(names.size(), 118u);
    EXPECT_EQ(std::set(names.begin(), names.end()).size(), names.size());
    for (auto n : {"event.listen", "window.set_focus", "window.start_dragging",
                   "window.internal_toggle_maximize", "http.fetch", "http.set_shared_endpoint",
                   "updater.check", "updater.download_and_install", "process.restart"})
        EXPECT_TRUE(kiv::manifest::shell_command_permitted(n)) << n;
    for (auto n :
         {"shell.execute", "event.Listen", "http.fetch ", "fs.read_file", "webview_create", ""})
        EXPECT_FALSE(kiv::manifest::shell_command_permitted(n)) << n;
}

TEST(Config, IdentityWindowAndPolicy) {
    auto c = kiv::manifest::build_context();
    EXPECT_EQ(c.version, "1.0.5");
    EXPECT_EQ(c.identifier, "com.kiv.browser");
    EXPECT_EQ(c.window.label, "main");
    EXPECT_EQ(c.window.width, 1280);
    EXPECT_EQ(c.window.height, 820);
    EXPECT_EQ(c.window.min_width, 900);
    EXPECT_EQ(c.window.min_height, 600);
    EXPECT_EQ(c.http_allow_hosts.size(), 8u);
    EXPECT_EQ(c.updater.pubkey.size(), 152u);
    EXPECT_EQ(c.csp.find("unsafe-eval"), std::string::npos);
    EXPECT_EQ(c.csp.rfind("default-src 'self'; script-src 'self'; ", 0), 0u);
}

TEST(Assets, ContentTypes) {
    EXPECT_EQ(kiv::manifest::content_type("/index.html"), "text/html; charset=utf-8");
    EXPECT_EQ(kiv::manifest::content_type("/assets/index-x.js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(kiv::manifest::content_type("/assets/index-x.css"), "text/css; charset=utf-8");
    EXPECT_EQ(kiv::manifest::content_type("/kiv.svg"), "image/svg+xml");
    EXPECT_EQ(kiv::manifest::content_type("/x.bin"), "application/octet-stream");
}
