#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <set>

#include "bridge/invoke_handler.hpp"
#include "shell/app_handle.hpp"
#include "webviews/tab_views.hpp"

namespace {

using kiv::shell::Answer;
using kiv::shell::Call;
using kiv::shell::Reply;
using nlohmann::json;

// Stands in for the application in the dispatcher's pure paths.
class FakeApp final : public kiv::shell::AppHandle {
  public:
    kiv::shell::WindowHandle* window(std::string_view) override { return nullptr; }
    bool webview_exists(std::string_view label) override { return label == "main"; }
    void emit(std::string_view, const json&) override {}
    void run_on_main(std::function<void()> fn) override { fn(); }
};

struct Result {
    std::optional<Answer> answer;
};

// The program's commands over tab views of their own.
struct Program {
    FakeApp app;
    kiv::webviews::TabViews tabs{app, {}};
    std::vector<kiv::bridge::CommandEntry> table = kiv::bridge::command_table(tabs, "tunnel.test");
    bool invoke(Call& call) { return kiv::bridge::invoke_handler(table, call); }
};

Call make_call(FakeApp& app, std::string name, json args, Result& out) {
    Call c;
    c.name = std::move(name);
    c.args = std::move(args);
    c.webview_label = "main";
    c.window_label = "main";
    c.app = &app;
    c.reply = Reply([&out](Answer a) { out.answer = std::move(a); });
    return c;
}

} // namespace

TEST(InvokeHandler, TableNamesAreMatchedByteForByte) {
    Program program;
    FakeApp& app = program.app;
    const char* unknown[] = {"Webview_exists",
                             "webview_exists ",
                             " webview_exists",
                             "webview_existsx",
                             "webview_exist",
                             "WIN_CLOSE",
                             "",
                             "vpn_stop\n"};
    for (const char* name : unknown) {
        SCOPED_TRACE(name);
        Result r;
        Call c = make_call(app, name, json::object(), r);
        EXPECT_FALSE(program.invoke(c));
        EXPECT_FALSE(r.answer) << "an unknown name is released unanswered";
    }
    std::set<std::string_view> names;
    for (const auto& e : program.table)
        names.insert(e.name);
    EXPECT_EQ(names.size(), program.table.size());
}

TEST(InvokeHandler, ArgumentErrorsNameKeyAndCommandAndChangeNothing) {
    Program program;
    FakeApp& app = program.app;
    std::atomic<bool>& adblock = program.tabs.settings().adblock;
    ASSERT_TRUE(adblock.load()) << "ad blocking is on at start";
    struct Case {
        const char* name;
        json args;
        const char* key;
    };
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
        ASSERT_TRUE(program.invoke(call));
        ASSERT_TRUE(r.answer);
        EXPECT_FALSE(r.answer->ok);
        EXPECT_NE(r.answer->error.find(c.name), std::string::npos) << r.answer->error;
        EXPECT_NE(r.answer->error.find(c.key), std::string::npos) << r.answer->error;
    }
    EXPECT_TRUE(adblock.load());

    Result r;
    Call call = make_call(app, "set_adblock", {{"enabled", false}, {"extra", 1}}, r);
    ASSERT_TRUE(program.invoke(call));
    ASSERT_TRUE(r.answer && r.answer->ok);
    EXPECT_TRUE(r.answer->value.is_null());
    EXPECT_FALSE(adblock.load());
}

TEST(InvokeHandler, WebviewExistsIsExactAndWindowCommandsNeedTheWindow) {
    Program program;
    FakeApp& app = program.app;
    for (auto [label, expected] : {std::pair{"main", true}, {"Main", false}, {"main ", false}}) {
        Result r;
        Call c = make_call(app, "webview_exists", {{"label", label}}, r);
        ASSERT_TRUE(program.invoke(c));
        EXPECT_EQ(r.answer->value, expected) << label;
    }
    Result r;
    Call c = make_call(app, "win_minimize", json::object(), r);
    ASSERT_TRUE(program.invoke(c));
    ASSERT_TRUE(r.answer);
    EXPECT_FALSE(r.answer->ok);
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
        reply.reject("late");
    }
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(last->ok);
    {
        Reply dropped([&](Answer a) { last = std::move(a); });
    }
    EXPECT_FALSE(last->ok);
}
