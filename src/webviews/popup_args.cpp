#include "webviews/popup_args.hpp"

#include <utility>

#include "shell/args.hpp"

namespace kiv::webviews {

using shell::arg;

std::expected<shell::Rect, std::string> read_rect(const shell::Call& call) {
    shell::Rect rect;
    std::pair<const char*, double*> fields[] = {
        {"x", &rect.x}, {"y", &rect.y}, {"width", &rect.width}, {"height", &rect.height}};
    for (auto [key, out] : fields) {
        auto v = arg<double>(call, key);
        if (!v)
            return std::unexpected(v.error());
        *out = *v;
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
        auto v = arg<std::string>(call, key);
        if (!v)
            return std::unexpected(v.error());
        *out = std::move(*v);
    }
    auto tint = arg<double>(call, "tint");
    if (!tint)
        return std::unexpected(tint.error());
    p.tint = *tint;
    auto options = arg<nlohmann::json>(call, "options");
    if (!options)
        return std::unexpected(options.error());
    auto langs = read_lang_opts(*options);
    if (!langs)
        return std::unexpected(shell::wrong_arg_error(call.name, "options", "an array of LangOpt") +
                               " (" + langs.error() + ")");
    p.options = std::move(*langs);
    auto rect = read_rect(call);
    if (!rect)
        return std::unexpected(rect.error());
    a.rect = *rect;
    if (!is_css_hex_colour(p.accent))
        return std::unexpected(shell::wrong_arg_error(
            call.name, "accent", "a CSS hexadecimal colour (#rgb, #rrggbb or #rrggbbaa)"));
    return a;
}

} // namespace kiv::webviews
