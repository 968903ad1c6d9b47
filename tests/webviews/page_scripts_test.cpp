// The page scripts and the shortcut keys in the real engine: each test opens a GTK window
// with a WebKit web view that runs the scripts at the start of every document of its top
// frame and takes the shortcut keys, as a tab does, loads a fixture page from a loopback
// server and reads the outcome back by script.

#include "webviews/ad_hosts.hpp"
#include "webviews/page_scripts.hpp"
#include "webviews/page_styles.hpp"
#include "webviews/shortcut_controller.hpp"
#include "webviews/tab_style_sheets.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <unistd.h>

// From GDK's X11 backend; its header drags in Xlib macros (None, Bool) that break GoogleTest.
extern "C" unsigned long gdk_x11_surface_get_xid(GdkSurface* surface);

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Keyboard layout and input focus are global to an X server, and ctest runs tests side by
// side; so each test process gets an X server of its own, picked race-free by -displayfd,
// that goes when the process goes (whatever way it ends), after its last X request.
void start_display_and_gtk() {
    static bool started = false;
    if (started)
        return;
    started = true;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x900x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("GDK_BACKEND", "x11", 1);
    gtk_init();
}

bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
    }
    return true;
}

void spin_for(std::chrono::milliseconds span) {
    spin_until([] { return false; }, span);
}

// Runs a helper program (xdotool, setxkbmap) against the test's own display.
void run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    GError* error = nullptr;
    int status = 0;
    gboolean ok = g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                               nullptr, nullptr, &status, &error);
    ASSERT_TRUE(ok) << argv[0] << ": " << (error ? error->message : "");
    ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << argv[0] << " failed";
}

// Presses a combination as a person does: modifiers down, the key down and up, modifiers up
// in reverse. (xdotool's own "key" lets the modifiers go before the key.)
void press(const std::string& combination) {
    std::vector<std::string> keys;
    std::stringstream in(combination);
    for (std::string key; std::getline(in, key, '+');)
        keys.push_back(key);
    std::vector<std::string> argv{"xdotool"};
    for (const auto& key : keys)
        argv.insert(argv.end(), {"keydown", key});
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        argv.insert(argv.end(), {"keyup", *it});
    run(argv);
}

std::string fixture_text(const std::string& name) {
    std::ifstream in(std::string(KIV_SOURCE_DIR) + "/tests/webviews/fixtures/scripts/" + name,
                     std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// One second of silence: a medium with a finite, known duration.
std::string silent_wav() {
    const uint32_t rate = 8000;
    const uint32_t samples = rate;
    std::string wav;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&](uint16_t v) {
        wav += static_cast<char>(v & 0xff);
        wav += static_cast<char>(v >> 8);
    };
    wav += "RIFF";
    u32(36 + samples);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate);
    u16(1);
    u16(8);
    wav += "data";
    u32(samples);
    wav.append(samples, static_cast<char>(0x80));
    return wav;
}

// A loopback HTTP server for the fixtures:
//   /f/<name>        a fixture file
//   /hold            a response that never comes
//   /delay/<ms>      an empty answer after <ms> milliseconds
//   /silence.wav     one second of silent audio
class LoopbackServer {
  public:
    LoopbackServer() {
        m_server = soup_server_new(nullptr, nullptr);
        soup_server_add_handler(m_server, nullptr, &LoopbackServer::handle, this, nullptr);
        GError* error = nullptr;
        if (!soup_server_listen_local(m_server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
            ADD_FAILURE() << "listen: " << error->message;
            g_error_free(error);
            return;
        }
        GSList* uris = soup_server_get_uris(m_server);
        m_base =
            "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    ~LoopbackServer() {
        soup_server_disconnect(m_server);
        for (auto* msg : m_held)
            g_object_unref(msg);
        g_object_unref(m_server);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string url(const std::string& path) const { return m_base + path; }

  private:
    static void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                       gpointer self_ptr) {
        auto* self = static_cast<LoopbackServer*>(self_ptr);
        std::string p = path;
        auto name_after = [&](std::string_view prefix) -> std::string {
            std::string name = p.substr(prefix.size());
            return name.find('/') == std::string::npos && name.find("..") == std::string::npos
                       ? name
                       : std::string();
        };
        auto respond = [&](const char* type, const std::string& body) {
            soup_server_message_set_status(msg, 200, nullptr);
            soup_server_message_set_response(msg, type, SOUP_MEMORY_COPY, body.data(), body.size());
        };
        if (p.starts_with("/f/") && !name_after("/f/").empty()) {
            respond("text/html; charset=utf-8", fixture_text(name_after("/f/")));
        } else if (p == "/hold") {
            soup_server_message_pause(msg);
            self->m_held.push_back(SOUP_SERVER_MESSAGE(g_object_ref(msg)));
        } else if (p.starts_with("/delay/")) {
            soup_server_message_pause(msg);
            g_timeout_add(std::stoi(p.substr(7)), &LoopbackServer::answer_late, g_object_ref(msg));
        } else if (p == "/silence.wav") {
            respond("audio/wav", silent_wav());
        } else {
            soup_server_message_set_status(msg, 404, nullptr);
        }
    }
    static gboolean answer_late(gpointer msg_ptr) {
        auto* msg = SOUP_SERVER_MESSAGE(msg_ptr);
        soup_server_message_set_status(msg, 200, nullptr);
        soup_server_message_set_response(msg, "text/plain", SOUP_MEMORY_STATIC, "", 0);
        soup_server_message_unpause(msg);
        g_object_unref(msg);
        return G_SOURCE_REMOVE;
    }

    SoupServer* m_server = nullptr;
    std::string m_base;
    std::vector<SoupServerMessage*> m_held;
};

enum class Frames { Top, All };

// What a tab gives its pages: the joined scripts and the style sheets that go with them.
struct TabContent {
    std::string script;
    bool glass = false;
    bool adblock = false;
};

// The colour scheme pages are told while it lives, as the interface sets it for its theme.
class ColourScheme {
  public:
    explicit ColourScheme(bool dark) {
        g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &m_was,
                     nullptr);
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark,
                     nullptr);
    }
    ~ColourScheme() {
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", m_was,
                     nullptr);
    }
    ColourScheme(const ColourScheme&) = delete;
    ColourScheme& operator=(const ColourScheme&) = delete;

  private:
    gboolean m_was = FALSE;
};

// A window holding one web view that runs `script` at the start of each document.
class Page {
  public:
    explicit Page(const TabContent& tab, Frames frames = Frames::Top, int width = 1000,
                  int height = 700)
        : Page(tab.script, frames, width, height) {
        kiv::webviews::add_tab_style_sheets(m_content, tab.glass, tab.adblock);
    }
    explicit Page(const std::string& script, Frames frames = Frames::Top, int width = 1000,
                  int height = 700) {
        m_content = webkit_user_content_manager_new();
        WebKitUserScript* user_script =
            webkit_user_script_new(script.c_str(),
                                   frames == Frames::Top ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                                         : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(m_content, user_script);
        webkit_user_script_unref(user_script);
        m_session = webkit_network_session_new_ephemeral();
        m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager",
                                              m_content, "network-session", m_session, nullptr));
        kiv::webviews::install_shortcut_keys(GTK_WIDGET(m_view), [this](std::string_view cmd) {
            m_commands.emplace_back(cmd);
            return true;
        });
        g_signal_connect(m_view, "load-changed", G_CALLBACK(&Page::load_changed), this);
        m_window = GTK_WINDOW(gtk_window_new());
        gtk_window_set_default_size(m_window, width, height);
        gtk_window_set_child(m_window, GTK_WIDGET(m_view));
        gtk_window_present(m_window);
        spin_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(m_view)); }, 5s);
    }
    ~Page() {
        gtk_window_destroy(m_window);
        g_object_unref(m_session);
        g_object_unref(m_content);
        spin_for(50ms);
    }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Starts a load; waits for it to finish unless the page is meant never to finish.
    void load(const std::string& url, bool wait = true) {
        m_finished = false;
        webkit_web_view_load_uri(m_view, url.c_str());
        if (wait) {
            ASSERT_TRUE(spin_until([&] { return m_finished; }, 20s)) << "no load of " << url;
        }
    }

    json eval(const std::string& js) {
        struct Result {
            bool done = false;
            std::string text;
            std::string error;
        };
        auto result = std::make_shared<Result>();
        auto* holder = new std::shared_ptr<Result>(result);
        webkit_web_view_evaluate_javascript(
            m_view, js.c_str(), -1, nullptr, nullptr, nullptr,
            [](GObject* view, GAsyncResult* res, gpointer data) {
                std::unique_ptr<std::shared_ptr<Result>> holder(
                    static_cast<std::shared_ptr<Result>*>(data));
                auto& r = **holder;
                GError* error = nullptr;
                JSCValue* value =
                    webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), res, &error);
                if (!value) {
                    r.error = error ? error->message : "no value";
                    g_clear_error(&error);
                } else {
                    char* text =
                        jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
                    r.text = text ? text : "null";
                    g_free(text);
                    g_object_unref(value);
                }
                r.done = true;
            },
            holder);
        if (!spin_until([&] { return result->done; }, 10s)) {
            ADD_FAILURE() << "no answer to: " << js;
            return nullptr;
        }
        if (!result->error.empty()) {
            ADD_FAILURE() << "script error: " << result->error << " in: " << js;
            return nullptr;
        }
        return json::parse(result->text);
    }

    // Polls a JavaScript expression until it is true.
    bool wait_for(const std::string& condition, std::chrono::milliseconds timeout = 10s) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (eval("!!(" + condition + ")") == true)
                return true;
            spin_for(20ms);
        }
        return false;
    }

    // Gives the page the keyboard focus, as the user clicking into it would.
    void focus() {
        gtk_widget_grab_focus(GTK_WIDGET(m_view));
        run({"xdotool", "windowfocus", "--sync", xid()});
        run({"xdotool", "mousemove", "--window", xid(), "5", "5", "click", "1"});
        ASSERT_TRUE(wait_for("document.hasFocus()"));
    }

    void keep_focus() {
        if (!gtk_widget_has_focus(GTK_WIDGET(m_view)))
            gtk_widget_grab_focus(GTK_WIDGET(m_view));
        ASSERT_TRUE(wait_for("document.hasFocus()"));
    }

    WebKitWebView* view() const { return m_view; }

    std::string xid() const {
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(m_window));
        return std::to_string(gdk_x11_surface_get_xid(surface));
    }

    std::vector<std::string>& commands() { return m_commands; }

  private:
    static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self_ptr) {
        if (event == WEBKIT_LOAD_FINISHED)
            static_cast<Page*>(self_ptr)->m_finished = true;
    }

    WebKitUserContentManager* m_content = nullptr;
    WebKitNetworkSession* m_session = nullptr;
    WebKitWebView* m_view = nullptr;
    GtkWindow* m_window = nullptr;
    bool m_finished = false;
    std::vector<std::string> m_commands;
};

// The scripts joined as a tab joins them: one line feed between neighbours, the glass
// repainter first and ad hiding last when they are included; with the tab's style sheets.
TabContent tab_scripts(bool glass, bool adblock) {
    using namespace kiv::webviews;
    std::string script;
    if (glass)
        script.append(glass_script).append("\n");
    script.append(loading_overlay_script).append("\n").append(translate_banner_script);
    if (adblock)
        script.append("\n").append(adblock_script);
    return {script, glass, adblock};
}

class PageScripts : public ::testing::Test {
  protected:
    void SetUp() override { start_display_and_gtk(); }
    LoopbackServer server;
};

TEST(PageScriptTexts, AreOneGuardedFunctionBetweenLineFeeds) {
    using namespace kiv::webviews;
    for (std::string_view text :
         {loading_overlay_script, translate_banner_script, glass_script, adblock_script}) {
        ASSERT_TRUE(text.starts_with("\n(function () {\n  try {\n")) << text.substr(0, 40);
        EXPECT_TRUE(text.ends_with("\n  } catch (e) {}\n})();\n")) << text.substr(text.size() - 40);
        EXPECT_EQ(text.find("\n(function"), 0u);
        EXPECT_EQ(text.find("})();"), text.size() - 6) << "more than one top-level function";
    }
}

TEST_F(PageScripts, CoverOnlyInTheTopDocument) {
    Page page(tab_scripts(false, false), Frames::All);
    page.load(server.url("/f/overlay-frame.html"));
    EXPECT_EQ(page.eval("saw_cover"), true);
    EXPECT_EQ(page.eval("document.getElementById('inner').contentWindow.saw_cover"), false);
    EXPECT_EQ(page.eval("document.querySelectorAll('style').length"), 0)
        << "the cover's look is the tab's style sheet, not an element of the page";
}

// Times are read with performance.now(), whose origin lies before the document-start
// scripts ran; timers only ever fire late, so the checks are lower bounds, with a margin for
// the observer that stamps a change running a little after it.
TEST_F(PageScripts, CoverGoesOnLoad) {
    Page page(tab_scripts(false, false));
    page.load(server.url("/f/overlay-load.html"));
    EXPECT_EQ(page.eval("seen.at_parse"), true);
    EXPECT_EQ(page.eval("seen.at_ready"), "");
    EXPECT_EQ(page.eval("seen.at_load"), "0") << "faded by the load event's own dispatch";
    // The image arrives 600 ms after it was asked for, so a fade by a timer started at
    // DOMContentLoaded would come far sooner.
    EXPECT_GE(page.eval("seen.faded_at - seen.ready_at").get<double>(), 300) << page.eval("seen");
    EXPECT_TRUE(page.wait_for("!document.getElementById('kiv-loading')"));
}

TEST_F(PageScripts, CoverGoesAfterDomContentLoadedWhenLoadNeverComes) {
    Page page(tab_scripts(false, false));
    page.load(server.url("/f/overlay-ready.html"), false);
    ASSERT_TRUE(page.wait_for("window.seen && seen.removed_at !== undefined", 20s));
    auto seen = page.eval("seen");
    double ready = seen["ready_at"], faded = seen["faded_at"], removed = seen["removed_at"];
    EXPECT_GE(faded - ready, 118) << seen;
    EXPECT_LT(faded, 7000) << "not the cap";
    EXPECT_GE(removed - faded, 280) << seen;
    EXPECT_EQ(page.eval("document.readyState"), "interactive");
}

TEST_F(PageScripts, CoverOfAStalledPageLetsClicksAndScrollsThroughAndGoesAtTheCap) {
    Page page(tab_scripts(false, false));
    page.load(server.url("/f/overlay-stalled.html"), false);
    ASSERT_TRUE(page.wait_for("window.seen && document.getElementById('target')", 20s));
    EXPECT_EQ(page.eval("seen.hit"), "target") << "the cover takes no part in hit testing";
    page.focus();
    run({"xdotool", "mousemove", "--window", page.xid(), "100", "80", "click", "1"});
    ASSERT_TRUE(page.wait_for("seen.clicks.length > 0"));
    auto click = page.eval("seen.clicks[0]");
    if (click["at"].get<double>() < 7900)
        EXPECT_EQ(click["shown"], true) << "clicked through a shown cover";
    run({"xdotool", "click", "5", "click", "5", "click", "5"});
    EXPECT_TRUE(page.wait_for("window.scrollY > 0"));

    ASSERT_TRUE(page.wait_for("seen.removed_at !== undefined", 20s));
    auto seen = page.eval("seen");
    double faded = seen["faded_at"], removed = seen["removed_at"];
    EXPECT_GE(faded, 7999) << seen;
    EXPECT_GE(removed - faded, 280) << seen;
    EXPECT_EQ(page.eval("document.readyState"), "interactive");
}

struct KeyCase {
    const char* keys;    // as xdotool names them, joined by '+'
    const char* code;    // the key event's code the page sees
    const char* command; // nullptr: the key must reach the page untouched
};

// A key no shortcut takes on any layout, pressed after each case: once the page has seen it,
// it has seen whatever came before it too.
constexpr const char* kMarkerKey = "F8";
constexpr const char* kMarkerCode = "F8";

// Presses each combination and checks what the shortcut keys made of it and what the page saw.
void check_keys(Page& page, const std::vector<KeyCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // A key that the page leaves alone goes on to the toolkit, whose own bindings may
        // move the focus out of the web view; a person would click back in.
        page.keep_focus();
        page.eval("log = []");
        page.commands().clear();
        press(c.keys);
        press(kMarkerKey);
        ASSERT_TRUE(page.wait_for("log.some(e => e.code === '" + std::string(kMarkerCode) + "')"))
            << page.eval("[document.hasFocus(), log]");
        auto seen = page.eval("log.filter(e => e.code === '" + std::string(c.code) + "')");
        if (c.command) {
            EXPECT_EQ(page.commands(), std::vector<std::string>{c.command});
            EXPECT_EQ(seen.size(), 0u) << "a taken key never reaches the page: " << seen;
        } else {
            EXPECT_TRUE(page.commands().empty()) << page.commands().front();
            ASSERT_EQ(seen.size(), 2u) << seen;
            EXPECT_EQ(seen[0]["where"], "window");
            EXPECT_EQ(seen[1]["where"], "document");
            EXPECT_EQ(seen[1]["prevented"], false);
        }
    }
    EXPECT_EQ(page.eval("location.pathname"), "/f/keys.html") << "the page stays where it is";
}

TEST_F(PageScripts, ShortcutKeysTakeTheirKeysAndLeaveTheRest) {
    Page page(tab_scripts(false, false));
    page.load(server.url("/f/keys.html"));
    page.focus();
    check_keys(page, {
                         {"ctrl+Tab", "Tab", "next-tab"},
                         {"ctrl+shift+Tab", "Tab", "prev-tab"},
                         {"ctrl+t", "KeyT", "new-tab"},
                         {"ctrl+shift+t", "KeyT", "reopen-tab"},
                         {"ctrl+w", "KeyW", "close-tab"},
                         {"ctrl+l", "KeyL", "focus-omnibox"},
                         {"ctrl+k", "KeyK", "palette"},
                         {"ctrl+j", "KeyJ", "ai"},
                         {"ctrl+b", "KeyB", "sidebar"},
                         {"ctrl+comma", "Comma", "settings"},
                         {"ctrl+f", "KeyF", "find"},
                         {"ctrl+d", "KeyD", "bookmark"},
                         {"ctrl+equal", "Equal", "zoom-in"},
                         {"ctrl+KP_Add", "NumpadAdd", "zoom-in"},
                         {"ctrl+minus", "Minus", "zoom-out"},
                         {"ctrl+KP_Subtract", "NumpadSubtract", "zoom-out"},
                         {"ctrl+0", "Digit0", "zoom-reset"},
                         {"ctrl+1", "Digit1", "tab-1"},
                         {"ctrl+9", "Digit9", "tab-9"},
                         {"F5", "F5", "reload"},
                         {"shift+F5", "F5", "hard-reload"},
                         {"ctrl+r", "KeyR", "reload"},
                         {"ctrl+shift+r", "KeyR", "hard-reload"},
                         {"alt+Left", "ArrowLeft", "back"},
                         {"alt+Right", "ArrowRight", "forward"},
                         {"ctrl+p", "KeyP", "print"},
                         {"ctrl+shift+w", "KeyW", nullptr},
                         {"ctrl+shift+k", "KeyK", nullptr},
                         {"ctrl+shift+1", "Digit1", nullptr},
                         {"ctrl+alt+t", "KeyT", nullptr},
                         {"ctrl+KP_1", "Numpad1", nullptr},
                         {"ctrl+KP_End", "Numpad1", nullptr},
                         {"ctrl+a", "KeyA", nullptr},
                         {"k", "KeyK", nullptr},
                         {"Left", "ArrowLeft", nullptr},
                         {"ctrl+F5", "F5", nullptr},
                     });
}

// Events a page makes itself are no key presses: they never reach the shortcut keys.
TEST_F(PageScripts, ShortcutKeysIgnoreEventsAPageMakes) {
    Page page(tab_scripts(false, false));
    page.load(server.url("/f/keys.html"));
    page.focus();
    for (const char* init :
         {"{code: 'KeyT', key: 't', ctrlKey: true}", "{code: 'KeyW', key: 'w', metaKey: true}",
          "{code: 'Tab', key: 'Tab', ctrlKey: true}"}) {
        SCOPED_TRACE(init);
        EXPECT_EQ(page.eval("window.dispatchEvent(new KeyboardEvent('keydown', Object.assign(" +
                            std::string(init) + ", {bubbles: true, cancelable: true})))"),
                  true)
            << "the page's own event keeps its default";
    }
    page.eval("log = []");
    press(kMarkerKey);
    ASSERT_TRUE(page.wait_for("log.some(e => e.code === '" + std::string(kMarkerCode) + "')"));
    EXPECT_TRUE(page.commands().empty()) << page.commands().front();
}

// Restores the default keyboard map of the test's display, whatever a test did to it.
struct KeyboardMap {
    explicit KeyboardMap(const std::vector<std::string>& options) {
        std::vector<std::string> argv{"setxkbmap"};
        argv.insert(argv.end(), options.begin(), options.end());
        run(argv);
        spin_for(300ms);
    }
    ~KeyboardMap() { run({"setxkbmap", "-layout", "us", "-option", ""}); }
};

TEST_F(PageScripts, ShortcutKeysHoldOnACyrillicLayout) {
    Page page(tab_scripts(false, false));
    page.load(server.url("/f/keys.html"));
    page.focus();
    KeyboardMap russian({"-layout", "ru"});

    page.eval("log = []");
    press("Cyrillic_el");
    ASSERT_TRUE(page.wait_for("log.length > 0"));
    EXPECT_EQ(page.eval("[log[0].code, log[0].key]"), json::parse(R"(["KeyK", "л"])"))
        << "the layout is in force";
    check_keys(page, {
                         {"ctrl+Cyrillic_el", "KeyK", "palette"},
                         {"ctrl+Cyrillic_ie", "KeyT", "new-tab"},
                         {"ctrl+Cyrillic_be", "Comma", "settings"},
                         {"ctrl+Cyrillic_ka", "KeyR", "reload"},
                         {"ctrl+Cyrillic_ef", "KeyA", nullptr},
                     });
}

TEST_F(PageScripts, BannerRemoverLeavesPagesWithoutTheTranslationElementAlone) {
    Page page(tab_scripts(false, false), Frames::Top, 1000, 700);
    page.load(server.url("/f/banner.html"));
    const std::string styles =
        "[...document.querySelectorAll('iframe, .goog-te-banner-frame')].map(e => "
        "e.getAttribute('style')).concat([document.body.getAttribute('style')])";
    auto before = page.eval(styles);
    spin_for(1000ms);
    EXPECT_EQ(page.eval(styles), before) << "three ticks without the element touch nothing";

    page.eval("with_element()");
    ASSERT_TRUE(page.wait_for("document.body.style.getPropertyValue('top') === '0px'"));
    EXPECT_EQ(page.eval("document.body.style.getPropertyPriority('top')"), "important");
    struct FrameCase {
        const char* id;
        bool hidden;
    };
    for (const auto& [id, hidden] :
         {FrameCase{"h79", true}, FrameCase{"h80", false}, FrameCase{"top3", false},
          FrameCase{"narrow", false}, FrameCase{"own", true}}) {
        EXPECT_EQ(page.eval("getComputedStyle(document.getElementById('" + std::string(id) +
                            "')).display === 'none'"),
                  hidden)
            << id;
    }
    EXPECT_EQ(page.eval("document.querySelector('.goog-te-banner-frame').style.cssText"),
              "display: none !important;");
}

// A hidden page shows no banner, so its poll rests (a timer of its own would keep waking the
// idle page's web process) and looks again as the page comes back into view.
TEST_F(PageScripts, BannerRemoverRestsWhileThePageIsHidden) {
    Page page(tab_scripts(false, false), Frames::Top, 1000, 700);
    page.load(server.url("/f/banner.html"));
    page.eval("with_element()");
    ASSERT_TRUE(page.wait_for("document.body.style.getPropertyValue('top') === '0px'"));

    gtk_widget_set_visible(GTK_WIDGET(page.view()), false);
    ASSERT_TRUE(page.wait_for("document.visibilityState === 'hidden'"));
    page.eval("document.body.style.setProperty('top', '40px'); "
              "document.querySelector('.goog-te-banner-frame').style.display = 'block'");
    spin_for(2500ms);
    EXPECT_EQ(page.eval("[document.body.style.top, "
                        "document.querySelector('.goog-te-banner-frame').style.display]"),
              json::parse(R"(["40px", "block"])"))
        << "nothing runs while hidden";

    gtk_widget_set_visible(GTK_WIDGET(page.view()), true);
    ASSERT_TRUE(page.wait_for("document.body.style.getPropertyValue('top') === '0px'", 2s));
    EXPECT_EQ(page.eval("document.querySelector('.goog-te-banner-frame').style.cssText"),
              "display: none !important;");
}

TEST_F(PageScripts, GlassRepaintsOpaqueSurfacesOnce) {
    // The light text of the page reads on the dark backdrop.
    ColourScheme dark(true);
    Page page(tab_scripts(true, false), Frames::Top, 1000, 700);
    page.load(server.url("/f/glass.html"));
    auto inline_style = [&](const std::string& id, const std::string& property) {
        auto v = page.eval("(function () { var s = document.getElementById('" + id +
                           "').style; return s.getPropertyValue('" + property + "') + '|' + " +
                           "s.getPropertyPriority('" + property + "'); })()");
        return v.get<std::string>();
    };
    const std::string backing = "rgba(20, 18, 16, 0.34)|important";
    const std::string clear = "transparent|important";
    const std::string blur = "blur(80px) saturate(100%)|important";
    struct GlassCase {
        const char* id;
        const char* property;
        std::string value;
    };
    const GlassCase cases[] = {
        {"a89", "background-color", "rgba(0, 0, 255, 0.89)|"},
        {"a90", "background-color", backing},
        {"a90", "background-image", "none|important"},
        {"wide", "background-color", clear},
        {"half", "background-color", backing},
        {"big", "background-color", clear},
        {"outer", "background-color", clear},
        {"outer", "backdrop-filter", blur},
        {"inner", "background-color", clear},
        {"inner", "backdrop-filter", "|"},
        {"in-dialog", "background-color", clear},
        {"in-dialog", "backdrop-filter", "|"},
        {"field", "background-color", clear},
        {"field", "backdrop-filter", "|"},
        {"picture", "background-color", "|"},
        {"plain", "background-color", "|"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inline_style(c.id, c.property), c.value) << c.id << " " << c.property;
    EXPECT_EQ(page.eval("document.documentElement.style.getPropertyValue('background-color')"),
              "transparent");
    // The thin scrollbars of the tab's style sheet.
    EXPECT_EQ(page.eval("innerWidth - document.documentElement.clientWidth"), 10);

    const std::string all_styles =
        "[...document.querySelectorAll('*')].map(e => e.getAttribute('style'))";
    // The loading cover removes itself on its own schedule; compare the page without it.
    EXPECT_TRUE(page.wait_for("!document.getElementById('kiv-loading')"));
    auto before = page.eval(all_styles);
    page.eval(std::string(kiv::webviews::glass_script) + "; 0");
    spin_for(200ms);
    EXPECT_EQ(page.eval(all_styles), before) << "a second repaint changes nothing";
    EXPECT_EQ(page.eval("document.querySelectorAll('style').length"), 1) << "the page's own";

    // Added elements and changed classes are repainted as they come.
    page.eval("var late = document.createElement('section'); late.id = 'late';"
              "late.innerHTML = '<p id=\"late-child\" style=\"background:#fff\">x</p>';"
              "document.body.appendChild(late); document.getElementById('plain')"
              ".classList.add('opaque'); 0");
    EXPECT_TRUE(page.wait_for(
        "document.getElementById('late-child').style.getPropertyValue('background-color')"));
    EXPECT_EQ(inline_style("late-child", "background-color"), clear) << "a wide paragraph";
    EXPECT_TRUE(page.wait_for(
        "document.getElementById('plain').style.getPropertyValue('background-color')"));
    EXPECT_EQ(inline_style("plain", "background-color"), backing);

    // A bar turned opaque by a class on an ancestor changes no attribute of its own: only
    // the scroll probe finds it.
    page.eval("document.body.classList.add('scrolled'); 0");
    spin_for(200ms);
    EXPECT_EQ(inline_style("bar", "background-color"), "|") << "not seen by the observer";
    page.eval("window.scrollTo(0, 300); 0");
    EXPECT_TRUE(
        page.wait_for("document.getElementById('bar').style.getPropertyValue('background-color')"));
    EXPECT_EQ(inline_style("bar", "background-color"), clear);
}

// A page whose text is dark was drawn for a light background; on the dark glass backdrop it
// would be dark on dark. In the light scheme the backdrop is light, and light text, drawn for a
// dark background, would be light on light. Such a page keeps its own look, and one that paints
// no background gets a canvas back that the see-through view would otherwise hide: white under
// dark text, dark under light text.
TEST_F(PageScripts, GlassLeavesPagesWithDarkTextAsTheyAreDrawn) {
    struct KeptCase {
        bool dark_scheme;
        const char* fixture;
        const char* root_background;
    };
    const KeptCase cases[] = {
        {true, "glass-dark-text.html", ""},
        {true, "glass-unstyled.html", "rgb(255, 255, 255)"},
        {false, "glass-dark-text.html", ""},
        {false, "glass-unstyled.html", "rgb(255, 255, 255)"},
        {false, "glass-light-text.html", ""},
        {false, "glass-light-unstyled.html", "rgb(20, 19, 15)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + (c.dark_scheme ? " dark" : " light"));
        ColourScheme scheme(c.dark_scheme);
        Page page(tab_scripts(true, false), Frames::Top, 1000, 700);
        page.load(server.url(std::string("/f/") + c.fixture));
        EXPECT_TRUE(page.wait_for("!document.getElementById('kiv-loading')"));
        EXPECT_EQ(page.eval("document.documentElement.style.getPropertyValue('background-color')"),
                  c.root_background);
        EXPECT_EQ(page.eval("[...document.body.querySelectorAll('*')]"
                            ".filter(e => e.hasAttribute('style')).map(e => e.id)"),
                  json::array());
        // Nothing watches the page either: an opaque element added later keeps its colour.
        page.eval("var late = document.createElement('div'); late.id = 'late';"
                  "late.style.background = '#fff'; late.style.width = '100vw';"
                  "document.body.appendChild(late); 0");
        spin_for(200ms);
        EXPECT_EQ(page.eval("document.getElementById('late').style.getPropertyPriority("
                            "'background-color')"),
                  "");
    }
}

TEST_F(PageScripts, AdHidingHidesAdsOnceAndSkipsOnlyKnownVideoAds) {
    Page page(tab_scripts(false, true));
    page.load(server.url("/f/adblock.html"));
    // The rule is the tab's style sheet: the page gets no element of it. Being one rule, a
    // single selector the engine couldn't parse would drop all of them.
    EXPECT_EQ(page.eval("document.querySelectorAll('style').length"), 0);
    for (const char* id : {"ins", "serving", "network", "ru", "sponsored", "slot"})
        EXPECT_EQ(page.eval("getComputedStyle(document.getElementById('" + std::string(id) +
                            "')).display"),
                  "none")
            << id;
    for (const char* id : {"local", "content"})
        EXPECT_NE(page.eval("getComputedStyle(document.getElementById('" + std::string(id) +
                            "')).display"),
                  "none")
            << id;

    EXPECT_TRUE(page.wait_for("skips > 0 && closes > 0"));

    auto timer = page.eval("window.__kivAdTimer");
    EXPECT_TRUE(timer.is_number());
    page.eval(std::string(kiv::webviews::adblock_script) + "; 0");
    EXPECT_EQ(page.eval("document.querySelectorAll('style').length"), 0);
    EXPECT_EQ(page.eval("window.__kivAdTimer"), timer);
    EXPECT_EQ(page.eval("timers_started"), 0) << "no second timer";

    // A video whose duration isn't known yet (no medium: NaN) or has none (0, endless) stays.
    const char* unknown[] = {"", "Object.defineProperty(video, 'duration', {value: 0});",
                             "Object.defineProperty(video, 'duration', {value: Infinity});"};
    for (const char* setup : unknown) {
        SCOPED_TRACE(setup);
        page.eval("var old = document.getElementById('video'); var video = "
                  "document.createElement('video'); video.id = 'video'; " +
                  std::string(setup) +
                  " window.moved = false; "
                  "Object.defineProperty(video, 'currentTime', {set: function () { moved = "
                  "true; }, get: function () { return 0; }}); old.replaceWith(video); 0");
        spin_for(1800ms);
        EXPECT_EQ(page.eval("moved"), false);
    }
    // A real medium of one second: the ad ends at once.
    page.eval("var old = document.getElementById('video'); var video = "
              "document.createElement('video'); video.id = 'video'; video.preload = 'auto';"
              "video.src = '/silence.wav'; old.replaceWith(video); 0");
    ASSERT_TRUE(page.wait_for("isFinite(video.duration) && video.duration > 0", 10s));
    EXPECT_TRUE(page.wait_for("video.currentTime > 0 && video.currentTime === video.duration"))
        << page.eval("[video.currentTime, video.duration]");
}

// Ads known by a pattern of their attributes are found as the page changes: added, renamed
// into one, renamed out of one.
TEST_F(PageScripts, AdHidingFollowsPatternAdsAsThePageChanges) {
    Page page(tab_scripts(false, true));
    page.load(server.url("/f/adblock.html"));
    auto display = [&](const char* id) {
        return page.eval(std::string("getComputedStyle(document.getElementById('") + id +
                         "')).display");
    };
    page.eval("var late = document.createElement('div'); late.id = 'ad-late';"
              "late.innerHTML = '<span id=\"inner\" data-ad-slot=\"1\">x</span>';"
              "document.body.appendChild(late); 0");
    EXPECT_TRUE(page.wait_for("getComputedStyle(document.getElementById('ad-late')).display "
                              "=== 'none'"));
    EXPECT_TRUE(page.eval("document.getElementById('inner').hasAttribute('data-kiv-ad')"));
    page.eval("document.getElementById('ad-late').id = 'story'; 0");
    EXPECT_TRUE(page.wait_for("getComputedStyle(document.getElementById('story')).display "
                              "!== 'none'"));
    page.eval("document.getElementById('content').className = 'box advertising'; 0");
    EXPECT_TRUE(
        page.wait_for("getComputedStyle(document.getElementById('content')).display === 'none'"));
    EXPECT_EQ(display("local"), "inline");
}

// Being one rule, a single selector the engine couldn't parse would drop all of them. The
// selectors the engine can't index are the script's to match, each in one place only.
TEST(AdHidingSheet, IsOneRuleOverTheIndexedSelectorsAndTheScriptsMark) {
    using namespace kiv::webviews;
    auto selectors = adblock_selectors();
    ASSERT_EQ(selectors.size(), 56u);
    std::string indexed, patterns;
    for (auto selector : selectors) {
        std::string& into = adblock_selector_indexed(selector) ? indexed : patterns;
        into += (into.empty() ? "" : ",") + std::string(selector);
    }
    EXPECT_EQ(adblock_style_sheet(),
              indexed + ",[data-kiv-ad]" +
                  "{display:none!important;visibility:hidden!important;height:0!important}");
    EXPECT_EQ(adblock_pattern_selectors(), patterns);
    EXPECT_EQ(std::count(patterns.begin(), patterns.end(), '['), 19) << patterns;
    EXPECT_NE(std::string_view(adblock_script).find("\"" + patterns + "\""), std::string::npos)
        << "the script's patterns are the sheet's missing ones";
    EXPECT_NE(
        std::string_view(adblock_script).find(std::string("'") + std::string(adblock_mark) + "'"),
        std::string::npos);
    EXPECT_EQ(indexed.find(",["), std::string::npos) << "no selector begins with an attribute";
    EXPECT_EQ(selectors.front(), "ins.adsbygoogle");
    EXPECT_EQ(selectors.back(), "ytd-banner-promo-renderer");
}

// The frame selectors name fourteen ad networks by host fragment: three whole hosts of the
// navigation block list, nine parts of its hosts and two networks it lacks.
TEST(AdHidingSheet, FrameHostFragmentsFollowTheNavigationBlockList) {
    std::regex frame_src(R"re(iframe\[src\*='([^']+)'\])re");
    std::vector<std::string> fragments;
    for (std::string_view selector : kiv::webviews::adblock_selectors()) {
        std::match_results<std::string_view::const_iterator> m;
        if (std::regex_match(selector.begin(), selector.end(), m, frame_src) && m[1] != "/ads/")
            fragments.push_back(m[1]);
    }
    ASSERT_EQ(fragments.size(), 14u);
    int whole = 0, part = 0, absent = 0;
    for (const auto& fragment : fragments) {
        bool equal = false, inside = false;
        for (std::string_view host : kiv::webviews::ad_hosts) {
            equal = equal || host == fragment;
            inside = inside || (host != fragment && host.find(fragment) != std::string_view::npos);
        }
        (equal ? whole : inside ? part : absent) += 1;
    }
    EXPECT_EQ(whole, 3);
    EXPECT_EQ(part, 9);
    EXPECT_EQ(absent, 2);
}

} // namespace
