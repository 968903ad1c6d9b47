#pragma once

#include <string_view>

#include "shell/app_handle.hpp"
#include "shell/call.hpp"

namespace kiv::webviews {

inline constexpr std::string_view kUiPopupLabel = "kiv-ui-popup";

// Shows the interface's own page (`html`) in a transparent child web view above the tabs
// at `x`, `y`, `width`, `height`, closing an earlier one first.
void ui_popup_open(shell::Call call);
// Closes the UI pop-up; `null` also when there is none.
void ui_popup_close(shell::Call call);

// The pop-up's navigation handler: a "kiv-ui://" address becomes the event `kiv-ui` and is
// cancelled; only data: addresses load. Main thread only.
bool ui_popup_on_navigation(shell::AppHandle& app, std::string_view uri);

} // namespace kiv::webviews
