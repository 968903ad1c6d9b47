/*
 * Checks the manifest's fixed facts against literal expectations. These are the exact set of shell
 * commands the interface may call, the identity, window size and network policy of the built
 * context, and the content type chosen by file extension. The permission test builds its expected
 * set from dotted family names with family() and reports mismatches through difference(). A
 * failure therefore names each absent or surplus command instead of only saying the sets differ.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "manifest/assets.hpp"
#include "manifest/config.hpp"

namespace {

// What one set holds that the other lacks, for a failure message that names the difference.
std::string difference(const std::set<std::string>& have, const std::set<std::string>& want) {
    // Names in want but not in have come first as " missing n", then names only in have as " extra
    // n"; equal sets give the empty string the test compares against. Both sets are ordered, so
    // for have {a.x} and want {a.y} the result is " missing a.y extra a.x".
    std::string out;
    for (const auto& n : want)
        if (!have.contains(n))
            out += " missing " + n;
    for (const auto& n : have)
        if (!want.contains(n))
            out += " extra " + n;
    return out;
}

// Joins the prefix to each name with a dot, so family("path", {"join"}) gives {"path.join"}; a
// name given twice collapses into one entry.
std::set<std::string> family(std::string_view prefix,
                             std::initializer_list<std::string_view> names) {
    std::set<std::string> out;
    for (auto n : names)
        out.insert(std::string(prefix) + "." + std::string(n));
    return out;
}

} // namespace

// Compares in both directions: the listed names must equal the expected set, every expected name
// must pass shell_command_permitted, and a few near misses must fail it.
TEST(Permissions, TheInterfaceGetsExactlyItsShellCommands) {
    const auto& names = kiv::manifest::permitted_shell_commands();
    std::set<std::string> want;
    for (const auto& f : {
             family("app",
                    {"name", "version", "shell_version", "engine", "identifier", "bundle_type",
                     "register_listener", "remove_listener", "supports_multiple_windows"}),
             family("event", {"listen", "unlisten", "emit", "emit_to"}),
             family("image", {"new", "from_bytes", "from_path", "rgba", "size"}),
             family("menu", {"new",
                             "create_default",
                             "append",
                             "prepend",
                             "insert",
                             "remove",
                             "remove_at",
                             "items",
                             "get",
                             "popup",
                             "set_as_app_menu",
                             "set_as_window_menu",
                             "set_as_windows_menu_for_nsapp",
                             "set_as_help_menu_for_nsapp",
                             "text",
                             "set_text",
                             "is_enabled",
                             "set_enabled",
                             "set_accelerator",
                             "is_checked",
                             "set_checked",
                             "set_icon"}),
             family("path", {"resolve_directory", "resolve", "normalize", "join", "dirname",
                             "extname", "basename", "is_absolute"}),
             family("resources", {"close"}),
             family("tray",
                    {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip",
                     "set_title", "set_visible", "set_temp_dir_path", "set_icon_as_template",
                     "set_icon_with_as_template", "set_show_menu_on_left_click"}),
             family("webview", {"get_all_webviews", "webview_position", "webview_size",
                                "internal_toggle_devtools", "create_webview",
                                "set_webview_position", "set_webview_size", "webview_close"}),
             family("window", {"get_all_windows",
                               "scale_factor",
                               "inner_position",
                               "outer_position",
                               "inner_size",
                               "outer_size",
                               "is_fullscreen",
                               "is_minimized",
                               "is_maximized",
                               "is_focused",
                               "is_decorated",
                               "is_resizable",
                               "is_maximizable",
                               "is_minimizable",
                               "is_closable",
                               "is_visible",
                               "is_enabled",
                               "is_always_on_top",
                               "title",
                               "theme",
                               "current_monitor",
                               "primary_monitor",
                               "monitor_from_point",
                               "available_monitors",
                               "cursor_position",
                               "activity_name",
                               "scene_identifier",
                               "internal_toggle_maximize",
                               "close",
                               "minimize",
                               "set_focus",
                               "start_dragging",
                               "toggle_maximize"}),
             family("http", {"fetch", "fetch_send", "fetch_read_body", "fetch_cancel",
                             "fetch_cancel_body", "set_shared_endpoint"}),
             family("opener", {"open_url", "reveal_item_in_dir"}),
             family("process", {"restart", "exit"}),
             family("updater", {"check", "download", "install", "download_and_install"}),
             family("secret", {"get", "set", "delete"}),
         })
        want.insert(f.begin(), f.end());
    // Turning the list into a set drops repeats, so a smaller set means a name is listed twice;
    // this is checked on its own because the set comparison alone would hide it.
    std::set<std::string> have(names.begin(), names.end());
    EXPECT_EQ(have.size(), names.size()) << "a command is listed twice";
    EXPECT_EQ(difference(have, want), "");
    for (const auto& n : want)
        EXPECT_TRUE(kiv::manifest::shell_command_permitted(n)) << n;
    // The rejected names test exact matching: an unlisted prefix, a wrong letter case, a trailing
    // space, an unlisted family, an underscore instead of a dot, and the empty string.
    for (auto n :
         {"shell.execute", "event.Listen", "http.fetch ", "fs.read_file", "webview_create", ""})
        EXPECT_FALSE(kiv::manifest::shell_command_permitted(n)) << n;
}

TEST(Config, IdentityWindowAndPolicy) {
    // build_context takes no arguments, so every field checked here is a fixed value of the
    // built-in configuration.
    auto c = kiv::manifest::build_context();
    EXPECT_EQ(c.version, kiv::manifest::kVersion);
    EXPECT_EQ(c.identifier, "com.kiv.browser");
    EXPECT_EQ(c.window.label, "main");
    EXPECT_EQ(c.window.width, 1280);
    EXPECT_EQ(c.window.height, 820);
    EXPECT_EQ(c.window.min_width, 900);
    EXPECT_EQ(c.window.min_height, 600);
    // The allow list is compared as a vector, so its order matters as well as its members.
    EXPECT_EQ(c.http_allow_hosts,
              (std::vector<std::string>{"duckduckgo.com", "suggestqueries.google.com",
                                        "suggest.yandex.ru", "www.bing.com", "api.groq.com",
                                        "api.openai.com", "openrouter.ai", "api.anthropic.com"}));
    // Only the length of the updater key is fixed here, not its contents.
    EXPECT_EQ(c.updater.pubkey.size(), 152u);
    // The policy must not permit eval-style script and must begin with the self-only default and
    // script sources; rfind at position 0 acts as a starts-with test.
    EXPECT_EQ(c.csp.find("unsafe-eval"), std::string::npos);
    EXPECT_EQ(c.csp.rfind("default-src 'self'; script-src 'self'; ", 0), 0u);
}

// Paths are matched by extension: text types carry a UTF-8 charset, SVG is an image type, and an
// unknown extension falls back to the generic byte stream type.
TEST(Assets, ContentTypes) {
    EXPECT_EQ(kiv::manifest::content_type("/index.html"), "text/html; charset=utf-8");
    EXPECT_EQ(kiv::manifest::content_type("/assets/index-x.js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(kiv::manifest::content_type("/assets/index-x.css"), "text/css; charset=utf-8");
    EXPECT_EQ(kiv::manifest::content_type("/kiv.svg"), "image/svg+xml");
    EXPECT_EQ(kiv::manifest::content_type("/x.bin"), "application/octet-stream");
}
