#include "webviews/tab_rules.hpp"

#include <gtest/gtest.h>

#include "webviews/tab_args.hpp"

namespace {

using namespace kiv::webviews;
using nlohmann::json;

kiv::shell::Call call(const char* name, json args) {
    kiv::shell::Call c;
    c.name = name;
    c.args = std::move(args);
    return c;
}

TEST(TabArgs, FirstMissingOrIllTypedKeyInRecordOrder) {
    json full = {{"label", "t"},  {"url", "https://a.test/"},
                 {"x", 1},        {"y", 2.5},
                 {"width", 3},    {"height", 4},
                 {"glass", true}, {"adblock", false},
                 {"proxy", true}};
    auto ok = read_create_args(call("webview_create", full));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->y, 2.5);
    EXPECT_TRUE(ok->proxy);

    struct Case {
        json args;
        const char* key;
    };
    json no_y = full;
    no_y.erase("y");
    json two_bad = full;
    two_bad["url"] = 5;
    two_bad["glass"] = "yes";
    json int_bool = full;
    int_bool["adblock"] = 1;
    for (const auto& [args, key] : {Case{no_y, "'y'"}, Case{two_bad, "'url'"},
                                    Case{int_bool, "'adblock'"}, Case{json::array(), "'label'"}}) {
        auto r = read_create_args(call("webview_create", args));
        ASSERT_FALSE(r) << key;
        EXPECT_NE(r.error().find(key), std::string::npos) << r.error();
        EXPECT_NE(r.error().find("webview_create"), std::string::npos) << r.error();
    }
    auto zoom = read_zoom_args(call("webview_set_zoom", {{"label", "t"}, {"factor", "2"}}));
    ASSERT_FALSE(zoom);
    EXPECT_NE(zoom.error().find("'factor'"), std::string::npos);
    EXPECT_FALSE(read_eval_args(call("webview_eval", {{"label", "t"}})));
    EXPECT_FALSE(read_bounds_args(call("webview_set_bounds", {{"label", 1}})));
    EXPECT_TRUE(read_navigate_args(call("webview_navigate", {{"label", "t"}, {"url", ""}})));
    EXPECT_TRUE(read_label_args(call("webview_destroy", {{"label", ""}, {"extra", 1}})));
}

TEST(TabRules, ZoomIsClamped) {
    const std::pair<double, double> cases[] = {{10, 5}, {0.1, 0.25}, {1, 1},    {0.25, 0.25},
                                               {5, 5},  {-3, 0.25},  {2.5, 2.5}};
    for (auto [in, out] : cases)
        EXPECT_EQ(clamp_zoom(in), out) << in;
}

TEST(TabRules, LabelsTheShellTakes) {
    EXPECT_FALSE(label_error("3f2b8c1e-9a4d-4e7b-8c21-5d6f7a8b9c0d"));
    EXPECT_FALSE(label_error("a/b:c_d-E9"));
    for (const char* bad : {"", "has space", "dot.ted", "é", "semi;colon", "new\nline"})
        EXPECT_TRUE(label_error(bad)) << bad;
}

TEST(TabRules, DownloadFileNames) {
    EXPECT_EQ(download_file_name("report.pdf"), "report.pdf");
    EXPECT_EQ(download_file_name("../../etc/passwd"), "passwd");
    EXPECT_EQ(download_file_name("a\\b.txt"), "b.txt");
    EXPECT_EQ(download_file_name(""), "file");
    EXPECT_EQ(download_file_name(".."), "file");
    EXPECT_EQ(numbered_name("report.pdf", 0), "report.pdf");
    EXPECT_EQ(numbered_name("report.pdf", 2), "report (2).pdf");
    EXPECT_EQ(numbered_name("archive.tar.gz", 1), "archive.tar (1).gz");
    EXPECT_EQ(numbered_name(".bashrc", 1), ".bashrc (1)");
    EXPECT_EQ(numbered_name("README", 3), "README (3)");
}

} // namespace
