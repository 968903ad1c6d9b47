#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kiv::webviews {

// One language of the translation pop-up: the value sent back when chosen, and its text.
struct LangOpt {
    std::string code;
    std::string label;
};

// Reads {"code", "label"} or ["code", "label"]; the error says what was expected.
std::expected<LangOpt, std::string> read_lang_opt(const nlohmann::json& value);
// Reads an array of them; the error names the first bad element.
std::expected<std::vector<LangOpt>, std::string> read_lang_opts(const nlohmann::json& value);

// A CSS hexadecimal colour of the forms #rgb, #rrggbb and #rrggbbaa; the accent is written
// into the page's style sheet as it stands, so nothing else may pass.
bool is_css_hex_colour(std::string_view text);

// The tint clamped to 0..1 with exactly three decimals, whatever the locale ("0.500").
std::string format_tint(double tint);

struct TranslatePage {
    std::string current;
    std::vector<LangOpt> options;
    std::string accent; // checked with is_css_hex_colour by the caller
    std::string title;
    std::string to;
    std::string do_label;
    std::string no_label;
    double tint = 0;
};

// The pop-up's whole HTML document.
std::string translate_popup_document(const TranslatePage& page);
// The document as a data URL: "data:text/html;base64," and its Base64.
std::string translate_popup_html(const TranslatePage& page);

} // namespace kiv::webviews
