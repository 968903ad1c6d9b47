/*
 * Checks the pure rules behind webview tabs: reading and type-checking the JSON arguments of shell
 * calls, clamping zoom, choosing what a tab's view is painted on, accepting labels, matching a
 * waiting view to a tab, and naming downloads so they fit a byte limit. Most tests hold their
 * inputs and expected results in a table and compare them case by case. The helper call wraps a
 * name and arguments into the kiv::shell::Call that every reader takes. No state is shared between
 * tests.
 */
#include "webviews/tab_rules.hpp"

#include <gtest/gtest.h>

#include "webviews/tab_args.hpp"

namespace {

using namespace kiv::webviews;
using nlohmann::json;

// The name matters as well as the arguments: the create test expects it to appear in each error
// text.
kiv::shell::Call call(const char* name, json args) {
    kiv::shell::Call c;
    c.name = name;
    c.args = std::move(args);
    return c;
}

// A reader reports the first missing or wrongly typed key in record order (label, url, x, y,
// width, height, glass, adblock, proxy). So two_bad names 'url' even though 'glass' is also wrong,
// and an array in place of an object fails at 'label'.
TEST(TabArgs, FirstMissingOrIllTypedKeyInRecordOrder) {
    json full = {{"label", "t"},  {"url", "https://a.test/"},
                 {"x", 1},        {"y", 2.5},
                 {"width", 3},    {"height", 4},
                 {"glass", true}, {"adblock", false},
                 {"proxy", true}};
    auto ok = read_create_args(call("webview_create", full));
    ASSERT_TRUE(ok);
    // y is taken as given, 2.5, so a coordinate need not be whole.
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
    // The integer 1 is refused where a bool is wanted: a number is not turned into true.
    int_bool["adblock"] = 1;
    for (const auto& [args, key] : {Case{no_y, "'y'"}, Case{two_bad, "'url'"},
                                    Case{int_bool, "'adblock'"}, Case{json::array(), "'label'"}}) {
        auto r = read_create_args(call("webview_create", args));
        ASSERT_FALSE(r) << key;
        EXPECT_NE(r.error().find(key), std::string::npos) << r.error();
        EXPECT_NE(r.error().find("webview_create"), std::string::npos) << r.error();
    }
    // A number written as text, "2", is refused for 'factor'.
    auto zoom = read_zoom_args(call("webview_set_zoom", {{"label", "t"}, {"factor", "2"}}));
    ASSERT_FALSE(zoom);
    EXPECT_NE(zoom.error().find("'factor'"), std::string::npos);
    EXPECT_FALSE(read_eval_args(call("webview_eval", {{"label", "t"}})));
    EXPECT_FALSE(read_bounds_args(call("webview_set_bounds", {{"label", 1}})));
    // The readers check types only: an empty url passes here.
    EXPECT_TRUE(read_navigate_args(call("webview_navigate", {{"label", "t"}, {"url", ""}})));
    // An empty label also passes the reader, since labels are judged by label_error, and unknown
    // keys such as "extra" are ignored.
    EXPECT_TRUE(read_label_args(call("webview_destroy", {{"label", ""}, {"extra", 1}})));
}

// From the cases, the range is 0.25 to 5. For example, 10 becomes 5, while 0.1 and -3 become 0.25,
// and both ends are kept as they are.
TEST(TabRules, ZoomIsClamped) {
    const std::pair<double, double> cases[] = {{10, 5}, {0.1, 0.25}, {1, 1},    {0.25, 0.25},
                                               {5, 5},  {-3, 0.25},  {2.5, 2.5}};
    for (auto [in, out] : cases)
        EXPECT_EQ(clamp_zoom(in), out) << in;
}

// Only a glass tab gets a background. It is the clear colour when the system composites; otherwise
// it is an opaque dark (20, 19, 15 over 255) or white, chosen by dark mode. A tab without glass
// gets nullopt in every case.
TEST(TabRules, WhatATabsViewStandsOn) {
    // The default-constructed Rgba serves as the clear colour.
    const Rgba clear{};
    const Rgba dark{20 / 255.0, 19 / 255.0, 15 / 255.0, 1};
    const Rgba light{1, 1, 1, 1};
    struct Case {
        bool glass, composites, dark;
        std::optional<Rgba> background;
    };
    const Case cases[] = {
        {false, true, true, std::nullopt},   {false, false, true, std::nullopt},
        {false, false, false, std::nullopt}, {true, true, true, clear},
        {true, true, false, clear},          {true, false, true, dark},
        {true, false, false, light},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tab_background(c.glass, c.composites, c.dark), c.background)
            << c.glass << c.composites << c.dark;
}

// label_error yields a value only for a refused label. Letters, digits, '/', ':', '_' and '-'
// pass; empty text, blanks, dots, non-ASCII letters, ';' and line feeds are refused.
TEST(TabRules, LabelsTheShellTakes) {
    EXPECT_FALSE(label_error("3f2b8c1e-9a4d-4e7b-8c21-5d6f7a8b9c0d"));
    EXPECT_FALSE(label_error("a/b:c_d-E9"));
    for (const char* bad : {"", "has space", "dot.ted", "é", "semi;colon", "new\nline"})
        EXPECT_TRUE(label_error(bad)) << bad;
}

// A view waiting under a label matches only that label, whatever its address. A view with no label
// matches by equal address, and an empty address matches nothing.
TEST(TabRules, AWaitingViewGoesOnlyToItsOwnTab) {
    const std::string page = "https://a.test/";
    struct Case {
        const char* waiting_label;
        std::string waiting_address;
        const char* label;
        std::string address;
        bool fits;
    };
    const Case cases[] = {
        // A page's window, named for the tab it is to become, whatever address it is at.
        {"w1", "", "w1", page, true},
        {"w1", "", "w1", "https://elsewhere.test/", true},
        {"w1", "", "w2", page, false},
        // The start-up page's view, made before any tab had a name: by its address alone.
        {"", page, "t1", page, true},
        {"", page, "t1", "https://a.test/other", false},
        {"", "", "t1", "", false},
        // A named view is never taken for another tab that wants its address.
        {"w1", page, "t2", page, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pending_view_fits(c.waiting_label, c.waiting_address, c.label, c.address), c.fits)
            << c.waiting_label << " " << c.waiting_address << " -> " << c.label << " " << c.address;
}

// download_file_name keeps what follows the last '/' or '\', and falls back to "file" when that is
// empty or "..". numbered_name puts " (n)" before the last extension and leaves n = 0 alone. A
// name whose only dot leads it has no extension, so the number goes at the end.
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

// fitted_name shortens the stem so that stem, number and extension fit max bytes, never cutting
// inside a UTF-8 sequence. It gives nullopt when not even a one-character stem fits. Example: for
// 250 'a' plus ".txt" with n = 12 and max 244, " (12).txt" takes 9 bytes, leaving 235 'a'. For
// "report.pdf" with n = 2 and max 13, "report (2).pdf" is 14 bytes, so the stem loses one letter.
TEST(TabRules, DownloadNamesFitTheFileSystemsLimit) {
    // 250 + 4 = 254 bytes, over 244.
    const std::string a250(250, 'a');
    // "ж" is two bytes, "€" three: a cut may fall inside either.
    std::string zh;
    // 150 two-byte letters give 300 bytes. With max 243, 239 bytes remain before ".txt"; an odd
    // cut would split a letter, so it falls back to 238.
    for (int i = 0; i < 150; ++i)
        zh += "\xd0\xb6";
    struct Case {
        std::string name;
        int n;
        size_t max;
        std::optional<std::string> fitted;
    };
    const Case cases[] = {
        {"report.pdf", 0, 244, "report.pdf"},
        {"report.pdf", 2, 244, "report (2).pdf"},
        {"report.pdf", 2, 14, "report (2).pdf"},
        {"report.pdf", 2, 13, "repor (2).pdf"},
        {a250 + ".txt", 0, 244, std::string(240, 'a') + ".txt"},
        {a250 + ".txt", 1, 244, std::string(236, 'a') + " (1).txt"},
        {a250 + ".txt", 12, 244, std::string(235, 'a') + " (12).txt"},
        {zh + ".txt", 0, 244, zh.substr(0, 240) + ".txt"},
        {zh + ".txt", 0, 243, zh.substr(0, 238) + ".txt"},
        {zh + ".txt", 1, 244, zh.substr(0, 236) + " (1).txt"},
        {"\xe2\x82\xac\xe2\x82\xac.txt", 0, 9, "\xe2\x82\xac.txt"},
        {"\xe2\x82\xac\xe2\x82\xac.txt", 0, 6, std::nullopt},
        {"README", 3, 8, "READ (3)"},
        {".bashrc", 1, 9, ".bash (1)"},
        // An extension that leaves no room before it goes with the rest of the name.
        {"a." + std::string(20, 'x'), 0, 10, "a.xxxxxxxx"},
        {"a." + std::string(20, 'x'), 2, 10, "a.xxxx (2)"},
        {"report.pdf", 100, 6, std::nullopt},
        {"report.pdf", 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        auto fitted = fitted_name(c.name, c.n, c.max);
        EXPECT_EQ(fitted, c.fitted) << c.name << " " << c.n << " " << c.max;
        // Whatever the case, a fitted name is never longer than max bytes.
        if (fitted) {
            EXPECT_LE(fitted->size(), c.max);
        }
    }
}

} // namespace
