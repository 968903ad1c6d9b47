/*
 * Tests the command table filled by the window and program commands over tab views of its own,
 * dispatching calls through an app with no windows and only the webview 'main'. Each test builds
 * calls whose reply records the answer, then checks the registered names and how each runs, exact
 * name matching, argument errors and window lookups. A last test checks that a Reply answers
 * exactly once, even when dropped.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <set>

#include "bridge/program_commands.hpp"
#include "shell/app_handle.hpp"
#include "shell/command_table.hpp"
#include "shell/window_commands.hpp"
#include "webviews/tab_views.hpp"

namespace {

using kiv::shell::Answer;
using kiv::shell::Call;
using kiv::shell::Reply;
using nlohmann::json;

// Stands in for the application in the dispatcher's pure paths.
class FakeApp final : public kiv::shell::AppHandle {
  public:
    // Every window lookup fails, which the win_minimize and window.minimize checks rely on.
    kiv::shell::WindowHandle* window(std::string_view) override { return nullptr; }
    bool webview_exists(std::string_view label) override { return label == "main"; }
    void emit(std::string_view, const json&) override {}
    // Runs the work at once on the calling thread.
    void run_on_main(std::function<void()> fn) override { fn(); }
};

struct Result {
    std::optional<Answer> answer;
};

// The command table as the program fills it (without the shell's events and plug-ins), over
// tab views of its own.
struct Program {
    Program() {
        kiv::shell::add_window_commands(table, "main");
        kiv::bridge::add_program_commands(table, tabs, "tunnel.test");
    }
    FakeApp app;
    // tabs takes app, so app must be declared first: members initialise in declaration order.
    kiv::webviews::TabViews tabs{app, {}};
    kiv::shell::CommandTable table;
    void invoke(Call call) { table.dispatch(std::move(call)); }
};

Call make_call(FakeApp& app, std::string name, json args, Result& out) {
    Call c;
    c.name = std::move(name);
    c.args = std::move(args);
    c.webview_label = "main";
    c.window_label = "main";
    c.app = &app;
    // The reply holds out by reference, so the Result must outlive every answer, including the one
    // a dropped Reply sends when destroyed.
    c.reply = Reply([&out](Answer a) { out.answer = std::move(a); });
    return c;
}

} // namespace

TEST(InvokeHandler, EveryCommandOnceWithHowItRuns) {
    using kiv::shell::Runs;
    Program program;
    // The synchronous ones answer on the main thread before the next call runs; those that
    // wait run as tasks.
    const std::pair<const char*, Runs> commands[] = {
        {"win_minimize", Runs::Now},
        {"win_toggle_maximize", Runs::Now},
        {"win_close", Runs::Now},
        {"set_adblock", Runs::Now},
        {"webview_exists", Runs::Now},
        {"register_browser", Runs::Now},
        {"open_default_apps_settings", Runs::Now},
        {"open_path", Runs::Now},
        {"reveal_path", Runs::Now},
        {"take_startup_url", Runs::Now},
        {"vpn_stop", Runs::Now},
        {"set_color_scheme", Runs::Now},
        {"vpn_start", Runs::AsTask},
        {"webview_create", Runs::AsTask},
        {"webview_navigate", Runs::AsTask},
        {"webview_set_bounds", Runs::AsTask},
        {"webview_set_zoom", Runs::AsTask},
        {"webview_eval", Runs::AsTask},
        {"webview_go_back", Runs::AsTask},
        {"webview_go_forward", Runs::AsTask},
        {"webview_reload", Runs::AsTask},
        {"webview_stop", Runs::AsTask},
        {"webview_print", Runs::AsTask},
        {"webview_end_process", Runs::AsTask},
        {"permission_answer", Runs::AsTask},
        {"download_cancel", Runs::AsTask},
        {"webview_destroy", Runs::AsTask},
        {"webview_focus", Runs::AsTask},
        {"clear_browsing_data", Runs::AsTask},
        {"ui_popup_open", Runs::AsTask},
        {"ui_popup_close", Runs::AsTask},
        {"translate_popup_open", Runs::AsTask},
        {"translate_popup_close", Runs::AsTask},
        {"window.minimize", Runs::Now},
        {"window.close", Runs::Now},
        {"window.set_focus", Runs::Now},
        {"window.toggle_maximize", Runs::Now},
        {"window.internal_toggle_maximize", Runs::Now},
        {"window.start_dragging", Runs::Now},
        {"window.is_maximized", Runs::Now},
    };
    for (const auto& [name, runs] : commands)
        EXPECT_EQ(program.table.runs(name), runs) << name;
    // With the loop above, the size check shows the table holds exactly these names and nothing
    // more.
    EXPECT_EQ(program.table.names().size(), std::size(commands));
}

TEST(InvokeHandler, NamesAreMatchedByteForByteAndShellCommandsNeedTheirGrant) {
    Program program;
    FakeApp& app = program.app;
    // Case changes, stray spaces, a trailing newline, near misses, the empty name and an
    // unregistered dotted name must all miss.
    const char* unknown[] = {"Webview_exists",
                             "webview_exists ",
                             " webview_exists",
                             "webview_existsx",
                             "webview_exist",
                             "WIN_CLOSE",
                             "",
                             "vpn_stop\n",
                             "menu.new"};
    for (const char* name : unknown) {
        SCOPED_TRACE(name);
        Result r;
        program.invoke(make_call(app, name, json::object(), r));
        ASSERT_TRUE(r.answer);
        EXPECT_FALSE(r.answer->ok);
        // The message quotes the name exactly as sent, spaces and newline included.
        EXPECT_EQ(r.answer->error, "Command " + std::string(name) + " not found");
    }
    // Refused before the table is even asked.
    Result r;
    program.invoke(make_call(app, "window.set_title", json::object(), r));
    ASSERT_TRUE(r.answer);
    // This wording differs from the unknown-name text, so the two refusals can be told apart.
    EXPECT_EQ(r.answer->error, "command window.set_title is not allowed");
}

TEST(InvokeHandler, ArgumentErrorsNameKeyAndCommandAndChangeNothing) {
    Program program;
    FakeApp& app = program.app;
    std::atomic<bool>& adblock = program.tabs.settings().adblock;
    // Starting true lets the final check show that no refused set_adblock call turned it off.
    ASSERT_TRUE(adblock.load()) << "ad blocking is on at start";
    struct Case {
        const char* name;
        json args;
        const char* key;
    };
    // Wrong types (a string or number for a bool, a number or null for a string) and missing keys
    // are all errors.
    const Case cases[] = {
        {"set_adblock", {{"enabled", "false"}}, "enabled"},
        {"set_adblock", json::object(), "enabled"},
        {"set_adblock", {{"enabled", 0}}, "enabled"},
        {"webview_exists", {{"label", 5}}, "label"},
        {"open_path", json::object(), "path"},
        {"reveal_path", {{"path", nullptr}}, "path"},
        {"set_color_scheme", {{"dark", "true"}}, "dark"},
        {"set_color_scheme", json::object(), "dark"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Result r;
        Call call = make_call(app, c.name, c.args, r);
        program.invoke(std::move(call));
        ASSERT_TRUE(r.answer);
        EXPECT_FALSE(r.answer->ok);
        // The message must name both the command and the key.
        EXPECT_NE(r.answer->error.find(c.name), std::string::npos) << r.answer->error;
        EXPECT_NE(r.answer->error.find(c.key), std::string::npos) << r.answer->error;
    }
    EXPECT_TRUE(adblock.load());

    Result r;
    // An unknown extra key is ignored: the valid call resolves with null and clears the setting.
    Call call = make_call(app, "set_adblock", {{"enabled", false}, {"extra", 1}}, r);
    program.invoke(std::move(call));
    ASSERT_TRUE(r.answer && r.answer->ok);
    EXPECT_TRUE(r.answer->value.is_null());
    EXPECT_FALSE(adblock.load());
}

TEST(InvokeHandler, WebviewExistsIsExactAndWindowCommandsNeedTheWindow) {
    Program program;
    FakeApp& app = program.app;
    // Label matching is exact: a case change or a trailing space fails.
    for (auto [label, expected] : {std::pair{"main", true}, {"Main", false}, {"main ", false}}) {
        Result r;
        Call c = make_call(app, "webview_exists", {{"label", label}}, r);
        program.invoke(std::move(c));
        ASSERT_TRUE(r.answer);
        EXPECT_EQ(r.answer->value, expected) << label;
    }
    Result r;
    program.invoke(make_call(app, "win_minimize", json::object(), r));
    ASSERT_TRUE(r.answer);
    EXPECT_FALSE(r.answer->ok);
    // With no window found, win_minimize names the call's window label while window.minimize gives
    // a message without it.
    EXPECT_EQ(r.answer->error, "window 'main' not found");
    Result named;
    program.invoke(make_call(app, "window.minimize", json::object(), named));
    ASSERT_TRUE(named.answer);
    EXPECT_EQ(named.answer->error, "window not found");
}

TEST(Reply, AnswersExactlyOnceAndADroppedCallStillSettles) {
    int answers = 0;
    std::optional<Answer> last;
    {
        Reply reply([&](Answer a) {
            ++answers;
            last = std::move(a);
        });
        reply.resolve(1);
        // This reject comes after resolve and is dropped: only the first answer reaches the
        // callback.
        reply.reject("late");
    }
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(last->ok);
    {
        Reply dropped([&](Answer a) { last = std::move(a); });
    }
    EXPECT_FALSE(last->ok);
}
