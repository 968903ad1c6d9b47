// The pop-ups' pure side: HTML escaping, the translation page, the argument
// reading with its error texts, and what each pop-up does with a navigation.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/base64.hpp"
#include "shell/call.hpp"
#include "webviews/html_escape.hpp"
#include "webviews/popup_args.hpp"
#include "webviews/popup_navigation.hpp"
#include "webviews/translate_page.hpp"

namespace {

using namespace kiv::webviews;
using nlohmann::json;

// Each case pins one class of input. Only <, >, & and the double quote change. The single quote
// passes through. An existing entity is escaped again, so the & of "&amp;" becomes "&amp;amp;".
// Non-ASCII text is left as it is.
TEST(HtmlEscape, EscapesTheFourCharactersOnly) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"<", "&lt;"},
        {">", "&gt;"},
        {"&", "&amp;"},
        {"\"", "&quot;"},
        {"'", "'"},
        {"&amp;", "&amp;amp;"},
        {"a<b c=\"d\">&'", "a&lt;b c=&quot;d&quot;&gt;&amp;'"},
        {"Русский", "Русский"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(html_escape(c.in), c.out) << c.in;
}

// format_tint is expected to clamp into 0..1 and round to three decimals: 2.5 gives "1.000", -1
// gives "0.000", 0.1234 gives "0.123", and 0.9996 rounds up to "1.000".
TEST(TranslatePage, Tint) {
    struct Case {
        double in;
        const char* out;
    } cases[] = {{0.5, "0.500"}, {1, "1.000"},      {0, "0.000"},     {2.5, "1.000"},
                 {-1, "0.000"},  {0.1234, "0.123"}, {0.9996, "1.000"}};
    for (const auto& c : cases)
        EXPECT_EQ(format_tint(c.in), c.out) << c.in;
}

// Only '#' followed by 3, 6 or 8 hex digits in either case passes. Four, five, seven or nine
// digits fail, as do names, functions, a leading or trailing space, trailing CSS and non-ASCII
// bytes. Because of this, an accent value cannot close its rule and add others to the style sheet.
TEST(TranslatePage, AccentMustBeAHexColour) {
    for (const char* ok : {"#abc", "#ABC", "#a1b2c3", "#A1B2C3D4", "#000000ff"})
        EXPECT_TRUE(is_css_hex_colour(ok)) << ok;
    for (const char* bad :
         {"", "#", "abc", "#ab", "#abcd", "#abcde", "#abcdefg", "#abcdef0", "#abcdef012", "#ggg",
          "red", "rgb(1,2,3)", "#abc;}body{x:y", "#abc ", " #abc", "#ab\xc3\xa9"})
        EXPECT_FALSE(is_css_hex_colour(bad)) << bad;
}

// Every text field holds characters that must be escaped, and one option code holds a quote, so
// this one page exercises escaping at each place text is written. "ru" is current, so exactly one
// option should be marked selected.
TranslatePage sample_page() {
    TranslatePage p;
    p.current = "ru";
    p.options = {{"en", "English"}, {"ru", "Русский"}, {"x\"y", "a<b>&\"c"}};
    p.accent = "#e0a050";
    p.title = "Translate <b>this</b>";
    p.to = "To & from";
    p.do_label = "Go \"now\"";
    p.no_label = "It's fine";
    p.tint = 0.5;
    return p;
}

// These checks pin the document's frame: the fixed head and tail, and the tint 0.5 written as
// "0.500" inside the card's rgba background. The accent appears both as the title colour and as
// the button background. The total of 17 newlines catches a rule that is added or lost.
TEST(TranslatePage, EscapesEveryTextAndKeepsTheLayout) {
    std::string doc = translate_popup_document(sample_page());
    EXPECT_TRUE(doc.starts_with("<!doctype html><html><head><meta charset=\"utf-8\"><style>\n"
                                "html,body{margin:0;"))
        << doc;
    EXPECT_TRUE(doc.ends_with("\n</div></body></html>"));
    EXPECT_NE(doc.find("\n.card{position:fixed;inset:0;background:rgba(24,21,18,0.500);border:"),
              std::string::npos);
    EXPECT_NE(doc.find("\n.hd .t{color:#e0a050}\n"), std::string::npos);
    // The select draws its own dark box: the engine's native one is light under light text.
    EXPECT_NE(doc.find("appearance:none;-webkit-appearance:none;background-color:#2b2722;"),
              std::string::npos);
    EXPECT_NE(doc.find("border-radius:9px;background:#e0a050;color:#15120e;"), std::string::npos);
    EXPECT_NE(doc.find("\n</style></head><body><div class=\"card\">\n<div class=\"hd\">"),
              std::string::npos);
    // Ten rules, the style's end, five body lines and the card's end.
    EXPECT_EQ(std::count(doc.begin(), doc.end(), '\n'), 17);

    // Each visible text goes through html_escape, so the apostrophe in "It's fine" stays raw while
    // the title's tags, the ampersand and the quotes become entities.
    EXPECT_NE(doc.find("<span class=\"t\">Translate &lt;b&gt;this&lt;/b&gt;</span>"),
              std::string::npos);
    EXPECT_NE(doc.find("<div class=\"lb\">To &amp; from</div>"), std::string::npos);
    EXPECT_NE(doc.find(">Go &quot;now&quot;</button>"), std::string::npos);
    EXPECT_NE(doc.find(">It's fine</button>"), std::string::npos);
    // Option codes are escaped inside the value attribute, just as labels are escaped inside the
    // element.
    EXPECT_NE(doc.find("<select id=\"s\"><option value=\"en\">English</option>"
                       "<option value=\"ru\" selected>Русский</option>"
                       "<option value=\"x&quot;y\">a&lt;b&gt;&amp;&quot;c</option></select>"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("<button class=\"x\" onclick=\"location.href='kiv-tr://cancel'\">"
                       "&#10005;</button>"),
              std::string::npos);
    EXPECT_NE(doc.find("onclick=\"location.href='kiv-tr://do/'+encodeURIComponent("
                       "document.getElementById('s').value)\""),
              std::string::npos);

    // translate_popup_html is the same document wrapped as a base64 data URL, so the two can never
    // differ in content.
    EXPECT_EQ(translate_popup_html(sample_page()),
              "data:text/html;base64," +
                  kiv::base::base64_encode(translate_popup_document(sample_page())));
}

// The two "ru" entries are both selected while "RU" is not, which shows the match is exact and
// case-sensitive.
TEST(TranslatePage, SelectedMarksEveryExactMatchAndNothingElse) {
    TranslatePage p = sample_page();
    p.options = {{"ru", "a"}, {"RU", "b"}, {"ru", "c"}, {"x\"y", "d"}};
    auto count_selected = [](const std::string& doc) {
        size_t n = 0;
        for (size_t at = doc.find(" selected>"); at != std::string::npos;
             at = doc.find(" selected>", at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count_selected(translate_popup_document(p)), 2u);
    p.current = "de";
    EXPECT_EQ(count_selected(translate_popup_document(p)), 0u);
    // Compared before escaping.
    p.current = "x\"y";
    std::string doc = translate_popup_document(p);
    // The raw code x"y matches current, and the mark follows its escaped value attribute.
    EXPECT_EQ(count_selected(doc), 1u);
    EXPECT_NE(doc.find("value=\"x&quot;y\" selected>"), std::string::npos);
    // With no options the select element is still written, only empty.
    p.options.clear();
    EXPECT_NE(translate_popup_document(p).find("<select id=\"s\"></select>"), std::string::npos);
}

// A language option may be a two-element array [code, label] or an object with code and label
// keys. Extra object keys such as "x" are ignored, and both forms yield the same fields.
TEST(LangOpt, ReadsBothFormsAlike) {
    auto from_array = read_lang_opt(json::parse(R"(["ru", "Русский"])"));
    auto from_object = read_lang_opt(json::parse(R"({"code": "ru", "label": "Русский", "x": 1})"));
    ASSERT_TRUE(from_array && from_object);
    EXPECT_EQ(from_array->code, "ru");
    EXPECT_EQ(from_array->label, "Русский");
    EXPECT_EQ(from_object->code, from_array->code);
    EXPECT_EQ(from_object->label, from_array->label);
}

// Errors name what was found and what was wanted. Arrays report their length, with short and long
// arrays worded differently. Objects name the missing field, and a non-string element or field
// reports "expected a string".
TEST(LangOpt, ErrorsSayWhatWasExpected) {
    struct Case {
        const char* in;
        const char* expected;
    } cases[] = {
        {"[]", "invalid length 0, expected struct LangOpt with 2 elements"},
        {R"(["ru"])", "invalid length 1, expected struct LangOpt with 2 elements"},
        {R"(["ru", "a", "b"])", "invalid length 3, expected fewer elements in array"},
        {R"("ru")", "invalid type: string \"ru\", expected struct LangOpt"},
        {"5", "invalid type: integer `5`, expected struct LangOpt"},
        {"null", "invalid type: null, expected struct LangOpt"},
        {R"({"code": "ru"})", "missing field `label`"},
        {R"({"label": "x"})", "missing field `code`"},
        {R"({"code": 1, "label": "x"})", "invalid type: integer `1`, expected a string"},
        {R"([true, "x"])", "invalid type: boolean `true`, expected a string"},
    };
    for (const auto& c : cases) {
        auto r = read_lang_opt(json::parse(c.in));
        ASSERT_FALSE(r) << c.in;
        EXPECT_EQ(r.error(), c.expected) << c.in;
    }
}

// Wraps arguments in the call the reader expects; the call's name is one of the fragments the
// error messages below must contain.
kiv::shell::Call translate_call(json args) {
    kiv::shell::Call call;
    call.name = "translate_popup_open";
    call.args = std::move(args);
    return call;
}

// A complete and valid argument set. Each error case below removes or replaces a single key, so
// any failure comes from that key alone.
json good_args() {
    return {{"siteLabel", "site-1"},
            {"current", "ru"},
            {"accent", "#abc"},
            {"title", "T"},
            {"to", "To"},
            {"doLabel", "Do"},
            {"noLabel", "No"},
            {"tint", 0.7},
            {"options", json::array()},
            {"x", 1},
            {"y", 2},
            {"width", 3},
            {"height", 4}};
}

// options mixes both option forms in one array. site_label, the page fields and the rect fields
// are each read from their own keys.
TEST(TranslatePopupArgs, ReadsEveryKey) {
    json args = good_args();
    args["options"] = json::parse(R"([["en", "English"], {"code": "ru", "label": "Русский"}])");
    auto a = read_translate_popup_args(translate_call(args));
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->site_label, "site-1");
    EXPECT_EQ(a->page.options.size(), 2u);
    EXPECT_EQ(a->page.options[1].label, "Русский");
    EXPECT_DOUBLE_EQ(a->page.tint, 0.7);
    EXPECT_DOUBLE_EQ(a->rect.height, 4);
}

// Each error must contain every listed fragment. These include the command name and the quoted
// key. For options they add the failing element's index and the option error, and for accent the
// expected #rrggbb form.
TEST(TranslatePopupArgs, ErrorsNameTheKeyAndTheCommand) {
    struct Case {
        const char* key;
        json value; // null: the key is removed
        std::vector<std::string> parts;
    } cases[] = {
        {"siteLabel", nullptr, {"translate_popup_open", "'siteLabel'"}},
        {"tint", "0.5", {"translate_popup_open", "'tint'"}},
        {"options", "en", {"'options'"}},
        {"options",
         json::parse(R"([["en", "English"], ["ru"]])"),
         {"translate_popup_open", "'options'", "element 1", "struct LangOpt with 2 elements"}},
        {"options", json::parse(R"([["a", "b", "c"]])"), {"'options'", "fewer elements in array"}},
        {"options", json::parse("[7]"), {"'options'", "expected struct LangOpt"}},
        {"height", nullptr, {"'height'"}},
        {"accent", "red", {"translate_popup_open", "'accent'", "#rrggbb"}},
        {"accent", "#abc;}*{display:none", {"'accent'"}},
    };
    // A null value in the case table means the key is erased, not set to null.
    for (const auto& c : cases) {
        json args = good_args();
        if (c.value.is_null())
            args.erase(c.key);
        else
            args[c.key] = c.value;
        auto a = read_translate_popup_args(translate_call(args));
        ASSERT_FALSE(a) << c.key;
        for (const auto& part : c.parts)
            EXPECT_NE(a.error().find(part), std::string::npos) << a.error() << " / " << part;
    }
}

TEST(UiPopupNavigation, ActionsAreReportedAndOnlyDataLoads) {
    struct Case {
        const char* uri;
        bool allow;
        const char* action; // nullptr: none
    } cases[] = {
        {"kiv-ui://vpn", false, "vpn"},
        {"kiv-ui://close///", false, "close"},
        {"kiv-ui://close", false, "close"},
        {"kiv-ui://", false, ""},
        {"kiv-ui://open:3f2a-91", false, "open:3f2a-91"},
        {"kiv-ui://rm:a%20b/", false, "rm:a%20b"},
        {"kiv-ui://a/b/", false, "a/b"},
        {"data:text/html;base64,AAAA", true, nullptr},
        {"DATA:text/plain,x", true, nullptr},
        {"KIV-UI://vpn", false, nullptr},
        {"http://127.0.0.1/", false, nullptr},
        {"https://127.0.0.1/", false, nullptr},
        {"about:blank", false, nullptr},
        {"javascript:alert(1)", false, nullptr},
        {"blob:null/1", false, nullptr},
        {"datax:y", false, nullptr},
        {"data", false, nullptr},
        {"", false, nullptr},
    };
    for (const auto& c : cases) {
        UiPopupDecision d = ui_popup_decide(c.uri);
        EXPECT_EQ(d.allow, c.allow) << c.uri;
        ASSERT_EQ(d.action.has_value(), c.action != nullptr) << c.uri;
        if (c.action) {
            EXPECT_EQ(*d.action, c.action) << c.uri;
        }
    }
}

TEST(TranslatePopupNavigation, ChoicesBecomePayloads) {
    struct Case {
        const char* uri;
        const char* payload; // nullptr: the navigation loads
    } cases[] = {
        {"kiv-tr://do/zh-CN", R"({"action":"do","lang":"zh-CN","site":"s"})"},
        {"kiv-tr://do/a%22b%20c", R"({"action":"do","lang":"a%22b%20c","site":"s"})"},
        {"kiv-tr://do/", R"({"action":"do","lang":"","site":"s"})"},
        {"kiv-tr://do", R"({"action":"cancel","site":"s"})"},
        {"kiv-tr://cancel", R"({"action":"cancel","site":"s"})"},
        {"kiv-tr://", R"({"action":"cancel","site":"s"})"},
        {"kiv-tr:/", nullptr},
        {"data:text/html;base64,AAAA", nullptr},
        {"https://127.0.0.1/", nullptr},
    };
    for (const auto& c : cases) {
        auto p = translate_popup_choice(c.uri, "s");
        ASSERT_EQ(p.has_value(), c.payload != nullptr) << c.uri;
        if (c.payload) {
            EXPECT_EQ(p->dump(), c.payload) << c.uri;
        }
    }
}

} // namespace
