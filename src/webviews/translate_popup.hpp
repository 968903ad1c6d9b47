#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shell/app_handle.hpp"
#include "shell/call.hpp"
#include "shell/rect.hpp"

namespace kiv::shell {
class Shell;
}

namespace kiv::webviews {

inline constexpr std::string_view kTranslatePopupLabel = "kiv-tr-popup";

// Shows the generated language chooser (`TranslatePopupArgs`) as a pop-over of the calling
// window pointing at the given rectangle. It closes on a press anywhere else in the window (the
// press still reaches its target), when another application takes the focus, when the window is
// minimised, and on Escape.
void translate_popup_open(shell::Call call);
// Closes the translation pop-up; `null` also when there is none.
void translate_popup_close(shell::Call call);

// Opens the pop-over `kiv-tr-popup` with the page at uri, replacing an earlier one (main
// thread only).
std::expected<void, std::string> open_popup_window(shell::Shell& shell, const std::string& window,
                                                   std::string site_label, const std::string& uri,
                                                   shell::Rect rect);

// The page's navigation handler: "kiv-tr://..." becomes the event `kiv-translate-popup` and is
// cancelled; anything else loads. Main thread only.
bool translate_popup_on_navigation(shell::AppHandle& app, std::string_view site_label,
                                   std::string_view uri);

} // namespace kiv::webviews
