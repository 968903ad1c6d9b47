/*
 * Turns a pop-up command's arguments into typed values. Each key is read in a fixed order through
 * TRY, so the first missing or mistyped key returns its error at once.
 */
#include "webviews/popup_args.hpp"

#include <utility>

#include "base/try.hpp"
#include "shell/args.hpp"

namespace kiv::webviews {

using shell::arg;

// All four fields must be present as numbers, and the error names the first one that is not.
std::expected<shell::Rect, std::string> read_rect(const shell::Call& call) {
    shell::Rect rect;
    std::pair<const char*, double*> fields[] = {
        {"x", &rect.x}, {"y", &rect.y}, {"width", &rect.width}, {"height", &rect.height}};
    for (auto [key, out] : fields) {
        *out = TRY(arg<double>(call, key));
    }
    return rect;
}

std::expected<TranslatePopupArgs, std::string> read_translate_popup_args(const shell::Call& call) {
    TranslatePopupArgs a;
    TranslatePage& p = a.page;
    std::pair<const char*, std::string*> texts[] = {
        {"siteLabel", &a.site_label}, {"current", &p.current}, {"accent", &p.accent},
        {"title", &p.title},          {"to", &p.to},           {"doLabel", &p.do_label},
        {"noLabel", &p.no_label}};
    for (auto [key, out] : texts) {
        *out = TRY(arg<std::string>(call, key));
    }
    p.tint = TRY(arg<double>(call, "tint"));
    // The options are read as raw JSON and then parsed as language options. Their parse error is
    // added in parentheses after the usual wrong-argument message.
    auto options = TRY(arg<nlohmann::json>(call, "options"));
    auto langs = read_lang_opts(options);
    if (!langs)
        return std::unexpected(shell::wrong_arg_error(call.name, "options", "an array of LangOpt") +
                               " (" + langs.error() + ")");
    p.options = std::move(*langs);
    a.rect = TRY(read_rect(call));
    // The accent is checked only after every other key and the rectangle have been read. A missing
    // key is therefore reported before a bad colour.
    if (!is_css_hex_colour(p.accent))
        return std::unexpected(shell::wrong_arg_error(
            call.name, "accent", "a CSS hexadecimal colour (#rgb, #rrggbb or #rrggbbaa)"));
    return a;
}

} // namespace kiv::webviews
