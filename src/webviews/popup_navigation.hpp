#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kiv::webviews {

// What the UI pop-up does with one navigation of its page, decided on the address text as
// the engine reports it: "kiv-ui://" + action is reported and cancelled, data: loads,
// everything else is refused.
struct UiPopupDecision {
    bool allow = false;
    std::optional<std::string> action; // the `kiv-ui` action to report
};
UiPopupDecision ui_popup_decide(std::string_view uri);

// The `kiv-translate-popup` payload for a navigation of the translation pop-up's page to
// "kiv-tr://..." (which is then cancelled); nothing for any other address, which loads.
std::optional<nlohmann::json> translate_popup_choice(std::string_view uri, std::string_view site);

} // namespace kiv::webviews
