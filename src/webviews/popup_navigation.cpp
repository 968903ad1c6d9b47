/*
 * Classifies the addresses that the two pop-up pages navigate to, using only string prefixes.
 * Nothing here parses a URL.
 */
#include "webviews/popup_navigation.hpp"

namespace kiv::webviews {

namespace {

constexpr std::string_view kUiPrefix = "kiv-ui://";
constexpr std::string_view kTrPrefix = "kiv-tr://";
constexpr std::string_view kTrDoPrefix = "kiv-tr://do/";

// True only when the scheme is exactly "data" in any letter case. The first colon must be at index
// 4, so "DATA:text/html,x" passes, while "data" with no colon and "datax:" fail.
bool scheme_is_data(std::string_view uri) {
    auto colon = uri.find(':');
    if (colon != 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        char c = uri[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != "data"[i])
            return false;
    }
    return true;
}

} // namespace

UiPopupDecision ui_popup_decide(std::string_view uri) {
    if (uri.starts_with(kUiPrefix)) {
        std::string_view action = uri.substr(kUiPrefix.size());
        while (!action.empty() && action.back() == '/')
            action.remove_suffix(1);
        return {false, std::string(action)};
    }
    return {scheme_is_data(uri), std::nullopt};
}

std::optional<nlohmann::json> translate_popup_choice(std::string_view uri, std::string_view site) {
    if (!uri.starts_with(kTrPrefix))
        return std::nullopt;
    nlohmann::json payload;
    if (uri.starts_with(kTrDoPrefix)) {
        payload["action"] = "do";
        payload["lang"] = std::string(uri.substr(kTrDoPrefix.size()));
    } else {
        payload["action"] = "cancel";
    }
    payload["site"] = std::string(site);
    return payload;
}

} // namespace kiv::webviews
