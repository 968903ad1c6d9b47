/*
 * Reads the language options of the translate pop-up from JSON and builds the pop-up's page from a
 * TranslatePage. The readers return either the value or an error string that names where the input
 * went wrong and what was found there, using describe for the value seen. The page is one HTML
 * document: the language list as a select, the title and labels HTML-escaped, and the card's
 * background alpha from format_tint. Its buttons report the choice by navigating to kiv-tr:
 * addresses. translate_popup_html wraps the document in a base64 data: address.
 */
#include "webviews/translate_page.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "base/base64.hpp"
#include "base/try.hpp"
#include "webviews/html_escape.hpp"

namespace kiv::webviews {

namespace {

using nlohmann::json;

// How a value that isn't what was expected is named in an error.
std::string describe(const json& v) {
    // Names the JSON type and, for scalars, the value itself, so an error shows what was actually
    // found.
    switch (v.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        return "integer `" + v.dump() + "`";
    case json::value_t::number_float:
        return "floating point `" + v.dump() + "`";
    case json::value_t::string:
        // Strings keep their JSON quotes, and bytes that are not valid UTF-8 are replaced instead
        // of making dump throw; for example "ab" reads as string "ab".
        return "string " + v.dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::array:
        return "sequence";
    case json::value_t::object:
        return "map";
    default:
        return "value";
    }
}

std::expected<std::string, std::string> string_field(const json& v) {
    if (!v.is_string())
        return std::unexpected("invalid type: " + describe(v) + ", expected a string");
    return v.get<std::string>();
}

} // namespace

// Takes two shapes. An object needs both "code" and "label" as strings and ignores any other keys.
// An array must hold exactly two strings, the code first. Any other type is refused.
std::expected<LangOpt, std::string> read_lang_opt(const json& value) {
    LangOpt opt;
    if (value.is_object()) {
        // Code is checked before label, so an object missing both reports `code`; the key's first
        // letter picks the field to fill.
        for (const char* key : {"code", "label"}) {
            auto it = value.find(key);
            if (it == value.end())
                return std::unexpected(std::string("missing field `") + key + "`");
            (key[0] == 'c' ? opt.code : opt.label) = TRY(string_field(*it));
        }
        return opt;
    }
    if (value.is_array()) {
        // For example ["en"] gives "invalid length 1, expected struct LangOpt with 2 elements",
        // and a three-element array gives the "fewer elements" message.
        if (value.size() < 2)
            return std::unexpected("invalid length " + std::to_string(value.size()) +
                                   ", expected struct LangOpt with 2 elements");
        if (value.size() > 2)
            return std::unexpected("invalid length " + std::to_string(value.size()) +
                                   ", expected fewer elements in array");
        // An element that is not a string ends the read with its error, before the label is looked
        // at.
        auto code = TRY(string_field(value[0]));
        auto label = TRY(string_field(value[1]));
        return LangOpt{std::move(code), std::move(label)};
    }
    return std::unexpected("invalid type: " + describe(value) + ", expected struct LangOpt");
}

// Stops at the first element that fails. Its index goes before the element's own error, e.g.
// "element 2: missing field `label`".
std::expected<std::vector<LangOpt>, std::string> read_lang_opts(const json& value) {
    if (!value.is_array())
        return std::unexpected("invalid type: " + describe(value) + ", expected a sequence");
    std::vector<LangOpt> out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        auto opt = read_lang_opt(value[i]);
        if (!opt)
            return std::unexpected("element " + std::to_string(i) + ": " + opt.error());
        out.push_back(std::move(*opt));
    }
    return out;
}

// Accepts only a '#' followed by 3, 6 or 8 hex digits of either case. "#fff" and "#A0b1C2ff" pass;
// "#ffff", "fff" and "#ggg" fail.
bool is_css_hex_colour(std::string_view text) {
    if (text.empty() || text[0] != '#')
        return false;
    auto digits = text.substr(1);
    if (digits.size() != 3 && digits.size() != 6 && digits.size() != 8)
        return false;
    return std::all_of(digits.begin(), digits.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// NaN and infinities become 0, and the value is clamped to 0..1 and written with three decimals:
// 0.5 gives "0.500" and 1.7 gives "1.000". "0.000" is the fallback if to_chars fails.
std::string format_tint(double tint) {
    if (!std::isfinite(tint))
        tint = 0;
    tint = std::clamp(tint, 0.0, 1.0);
    std::array<char, 16> buf{};
    auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), tint, std::chars_format::fixed, 3);
    return ec == std::errc() ? std::string(buf.data(), end) : std::string("0.000");
}

std::string translate_popup_document(const TranslatePage& page) {
    // The tint is only the alpha of a fixed dark colour: a tint of 0.85 gives
    // rgba(24,21,18,0.850).
    std::string bg = "rgba(24,21,18," + format_tint(page.tint) + ")";
    std::string options;
    for (const auto& opt : page.options) {
        options += "<option value=\"" + html_escape(opt.code) + "\"";
        // The option whose code equals page.current is marked as selected; if none match, the
        // select shows the first option.
        if (opt.code == page.current)
            options += " selected";
        options += ">" + html_escape(opt.label) + "</option>";
    }
    // Both the close button and the no button navigate here, so either one cancels the same way.
    const std::string cancel = "location.href='kiv-tr://cancel'";
    std::string doc;
    doc += "<!doctype html><html><head><meta charset=\"utf-8\"><style>";
    doc += "\nhtml,body{margin:0;padding:0;background:transparent;overflow:hidden;"
           "font-family:Segoe UI,system-ui,sans-serif}";
    doc += "\n.card{position:fixed;inset:0;background:" + bg +
           ";border:1px solid rgba(255,255,255,0.14);border-radius:8px;padding:14px;"
           "color:#ece6d6}";
    doc += "\n.hd{display:flex;align-items:center;gap:8px;font-size:13px;font-weight:600;"
           "margin-bottom:10px}";
    doc += "\n.hd .t{color:" + page.accent + "}";
    doc += "\n.x{margin-left:auto;background:none;border:none;color:#9a9488;cursor:pointer;"
           "font-size:14px}";
    doc += "\n.lb{font-size:11px;color:#9a9488;margin-bottom:6px}";
    // The engine's own box for a select is light whatever the page's colours, so the select
    // draws itself: its dark colours, and a chevron of two gradients where the native arrow was.
    doc += "\nselect{width:100%;height:36px;padding:0 10px;margin-bottom:14px;border-radius:9px;"
           "appearance:none;-webkit-appearance:none;background-color:#2b2722;"
           "background-image:linear-gradient(45deg,transparent 50%,#9a9488 50%),"
           "linear-gradient(135deg,#9a9488 50%,transparent 50%);"
           "background-position:calc(100% - 17px) 50%,calc(100% - 12px) 50%;"
           "background-size:5px 5px;background-repeat:no-repeat;color:#ece6d6;border:1px solid "
           "rgba(255,255,255,.14);font-size:13px;outline:none}";
    // The option list gets dark text, since the list box may still be drawn light.
    doc += "\nselect option{color:#111}";
    doc += "\n.go{width:100%;height:38px;margin-bottom:8px;border:none;border-radius:9px;"
           "background:" +
           page.accent + ";color:#15120e;font-size:13px;font-weight:600;cursor:pointer}";
    doc += "\n.no{width:100%;height:36px;border:none;border-radius:9px;"
           "background:rgba(255,255,255,.06);color:#9a9488;font-size:13px;cursor:pointer}";
    doc += "\n</style></head><body><div class=\"card\">";
    doc += "\n<div class=\"hd\"><span class=\"t\">" + html_escape(page.title) +
           "</span><button class=\"x\" onclick=\"" + cancel + "\">&#10005;</button></div>";
    doc += "\n<div class=\"lb\">" + html_escape(page.to) + "</div>";
    doc += "\n<select id=\"s\">" + options + "</select>";
    doc += "\n<button class=\"go\" onclick=\"location.href='kiv-tr://do/'+encodeURIComponent("
           "document.getElementById('s').value)\">" +
           html_escape(page.do_label) + "</button>";
    doc += "\n<button class=\"no\" onclick=\"" + cancel + "\">" + html_escape(page.no_label) +
           "</button>";
    doc += "\n</div></body></html>";
    return doc;
}

// Base64 carries the document as it is, so nothing in the HTML has to be escaped to fit in the
// address.
std::string translate_popup_html(const TranslatePage& page) {
    return "data:text/html;base64," + base::base64_encode(translate_popup_document(page));
}

} // namespace kiv::webviews
