#pragma once

#include <expected>
#include <string>

#include "shell/call.hpp"
#include "shell/rect.hpp"
#include "webviews/translate_page.hpp"

namespace kiv::webviews {

// `x`, `y`, `width`, `height` of a pop-up command, as given.
std::expected<shell::Rect, std::string> read_rect(const shell::Call& call);

// `TranslatePopupArgs`: every key in its order; a bad `LangOpt` fails `options`, an accent
// that isn't a CSS hexadecimal colour fails `accent`.
struct TranslatePopupArgs {
    std::string site_label;
    TranslatePage page;
    shell::Rect rect;
};
std::expected<TranslatePopupArgs, std::string> read_translate_popup_args(const shell::Call& call);

} // namespace kiv::webviews
