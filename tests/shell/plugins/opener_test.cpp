/*
 * Tests the opener plug-in from two sides. The first side is the native command opener.open_url,
 * given a recording launch function in place of the system's. The second is opener_script running
 * in a real WebKit view. The command test goes through call_and_wait and checks both the answers
 * and exactly which URLs reached the launcher. The OpenerScript fixture loads a page of links and
 * fires synthetic clicks at them. It then compares two things: whether the click was cancelled,
 * and which opener.open_url messages the script posted through a fake __kivIpc bridge.
 */
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>
#include <vector>

#include "shell/plugins/opener.hpp"
#include "tests/shell/plugins/https_server.hpp"

using namespace kiv::shell::plugins;
using kiv::shell::Call;
using nlohmann::json;

namespace {

TEST(Opener, OpensOnlyAllowedUrlsInTheirNormalForm) {
    std::vector<std::string> launched;
    // The launcher records each URI and answers through done. tel: fails, showing that a launcher
    // error reaches the caller's answer unchanged.
    Opener opener([&](const std::string& uri, Opener::Launched done) {
        launched.push_back(uri);
        done(uri.starts_with("tel:")
                 ? std::expected<void, std::string>(std::unexpected("no program handles tel: here"))
                 : std::expected<void, std::string>());
    });
    auto open = [&](json args) {
        return kiv::test::call_and_wait([&](Call c) { opener.open_url(std::move(c)); },
                                        "opener.open_url", std::move(args));
    };

    // The space in the path comes out as %20 and the scheme and host are lower-cased, as the final
    // check of launched shows.
    auto a = open({{"url", "HTTPS://Example.TEST/a b"}});
    ASSERT_TRUE(a && a->ok) << a->error;
    a = open({{"url", "tel:+1-555-0100"}});
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->ok);
    EXPECT_EQ(a->error, "no program handles tel: here");
    // Refused URLs answer with an error and never reach the launcher.
    for (const char* refused : {"javascript:alert(1)", "file:///etc/passwd", "kiv://settings"}) {
        a = open({{"url", refused}});
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->ok) << refused;
    }
    a = open(json::object());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->error, "command opener.open_url: missing argument 'url'");
    // Only the two allowed URLs reached the launcher, in order and in normal form. tel: is
    // included because the launch was tried even though it then failed.
    EXPECT_EQ(launched,
              (std::vector<std::string>{"https://example.test/a%20b", "tel:+1-555-0100"}));
}

// The opener script in a real web view. A stand-in bridge records what the script asks
// for, and a click listener of the page that runs after the script's records whether the
// click was cancelled and keeps every link from navigating.
class OpenerScript : public ::testing::Test {
  protected:
    // GTK is initialised once for the whole suite, before any web view is made.
    static void SetUpTestSuite() { gtk_init(); }

    void SetUp() override {
        WebKitUserContentManager* ucm = webkit_user_content_manager_new();
        // Registers the "test" handler under webkit.messageHandlers. Each message is a JSON string
        // that is parsed and appended to invoked.
        webkit_user_content_manager_register_script_message_handler(ucm, "test", nullptr);
        g_signal_connect(ucm, "script-message-received::test",
                         G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* v, gpointer self) {
                             char* s = jsc_value_to_string(v);
                             static_cast<OpenerScript*>(self)->invoked.push_back(json::parse(s));
                             g_free(s);
                         }),
                         this);
        // The fake bridge posts {cmd, args} and resolves with null, so the script sees every
        // invoke succeed.
        const char* fake_ipc = R"(window.__kivIpc = { invoke(cmd, args) {
            webkit.messageHandlers.test.postMessage(JSON.stringify({cmd, args}));
            return Promise.resolve(null); } };)";
        // The fake bridge is added before opener_script, and both run at document start in the top
        // frame, so __kivIpc exists when the script runs.
        for (std::string_view src : {std::string_view(fake_ipc), opener_script}) {
            // The string_view is copied into a std::string because webkit_user_script_new needs a
            // NUL-terminated string.
            std::string js(src);
            WebKitUserScript* s = webkit_user_script_new(
                js.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
            webkit_user_content_manager_add_script(ucm, s);
            webkit_user_script_unref(s);
        }
        view = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", ucm, nullptr));
        // The view was given the content manager as a construct property, so the local reference
        // can be dropped here.
        g_object_unref(ucm);
        // Sinks the floating reference, so the view is owned here and TearDown's unref destroys
        // it.
        g_object_ref_sink(view);
        // Nothing leaves the page: only the first load is let through.
        g_signal_connect(view, "decide-policy",
                         G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* d,
                                        WebKitPolicyDecisionType type, gpointer self) -> gboolean {
                             // Responses always proceed. Navigation and new-window requests are
                             // ignored once the first load has finished, so no click can replace
                             // the test page.
                             auto* t = static_cast<OpenerScript*>(self);
                             if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
                                 return FALSE;
                             if (t->loaded) {
                                 webkit_policy_decision_ignore(d);
                                 return TRUE;
                             }
                             return FALSE;
                         }),
                         this);
        g_signal_connect(view, "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer self) {
                             if (e == WEBKIT_LOAD_FINISHED)
                                 static_cast<OpenerScript*>(self)->loaded = true;
                         }),
                         this);
        webkit_web_view_load_html(view, R"html(<!doctype html><body>
            <a id="blank" href="https://example.test/new" target="_blank">new</a>
            <a id="same" href="https://example.test/same">same</a>
            <a id="mail" href="mailto:someone@example.test" target="_blank">mail</a>
            <a id="tel" href="tel:+15550100" target="_blank">tel</a>
            <a id="js" href="javascript:void(0)" target="_blank">js</a>
            <a id="file" href="file:///etc/passwd" target="_blank">file</a>
            <a id="rel" href="/relative?x=1" target="_BLANK"><span id="inner">rel</span></a>
            <a id="claimed" href="https://example.test/claimed" target="_blank">claimed</a>
            <script>
              document.getElementById("claimed").addEventListener("click", e => e.preventDefault());
              window.addEventListener("click", e => { window.lastPrevented = e.defaultPrevented;
                                                      e.preventDefault(); });
            </script></body>)html",
                                  "https://page.test/dir/");
        // Waits for the page to finish loading. From then on, decide-policy refuses every
        // navigation.
        kiv::test::spin_until([&] { return loaded; });
    }

    void TearDown() override { g_object_unref(view); }

    // Clicks an element as described and tells whether the script cancelled the click.
    bool click(const std::string& id, const std::string& init = "{}") {
        // init is merged over bubbling, cancelable, left-button defaults. For example, "{button:
        // 1}" makes a middle click and "{ctrlKey: true}" a ctrl-click.
        const std::string js = "(() => { const i = Object.assign({bubbles: true, cancelable: true,"
                               " button: 0}, " +
                               init + "); document.getElementById('" + id +
                               "').dispatchEvent(new MouseEvent('click', i));"
                               " return window.lastPrevented; })()";
        std::optional<bool> result;
        webkit_web_view_evaluate_javascript(
            view, js.c_str(), -1, nullptr, nullptr, nullptr,
            +[](GObject* o, GAsyncResult* r, gpointer p) {
                JSCValue* v =
                    webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(o), r, nullptr);
                *static_cast<std::optional<bool>*>(p) = v && jsc_value_to_boolean(v);
                if (v)
                    g_object_unref(v);
            },
            &result);
        kiv::test::spin_until([&] { return result.has_value(); });
        // The short extra spin gives messages posted by the script time to arrive before invoked
        // is checked.
        kiv::test::spin(std::chrono::milliseconds(50));
        return result.value_or(false);
    }

    WebKitWebView* view = nullptr;
    // Set by load-changed and read by decide-policy to tell the first load from later navigations.
    bool loaded = false;
    // Each entry holds the {cmd, args} object the page posted.
    std::vector<json> invoked;
};

TEST_F(OpenerScript, NewWindowLinksGoToTheSystem) {
    struct Case {
        const char* id;
        const char* init;
        const char* opened; // nullptr: the page keeps the click
    };
    // New-window links, and same-window links clicked with ctrl or shift, go to the system. A
    // relative href is resolved against the page first. Alt, meta, a middle button, javascript: or
    // file: URLs, and clicks the page already cancelled stay in the page.
    const Case cases[] = {
        {"blank", "{}", "https://example.test/new"},
        {"mail", "{}", "mailto:someone@example.test"},
        {"tel", "{}", "tel:+15550100"},
        {"inner", "{}", "https://page.test/relative?x=1"},
        {"same", "{ctrlKey: true}", "https://example.test/same"},
        {"same", "{shiftKey: true}", "https://example.test/same"},
        {"same", "{}", nullptr},
        {"blank", "{altKey: true}", nullptr},
        {"blank", "{metaKey: true}", nullptr},
        {"blank", "{button: 1}", nullptr},
        {"js", "{}", nullptr},
        {"file", "{}", nullptr},
        {"claimed", "{}", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.init);
        invoked.clear();
        const bool cancelled = click(c.id, c.init);
        if (c.opened) {
            EXPECT_TRUE(cancelled);
            ASSERT_EQ(invoked.size(), 1u);
            EXPECT_EQ(invoked[0]["cmd"], "opener.open_url");
            EXPECT_EQ(invoked[0]["args"]["url"], c.opened);
        } else {
            // Only "claimed" arrives cancelled, by its own listener. For every other kept click,
            // the script must neither cancel it nor post anything.
            EXPECT_EQ(cancelled, std::string(c.id) == "claimed");
            EXPECT_TRUE(invoked.empty()) << invoked.size();
        }
    }
}

} // namespace
