#pragma once

#include <string>

#include "url/url.hpp"

namespace kiv::webviews {

// What a tab does with a navigation it is about to make.
struct NavigationVerdict {
    enum class Kind {
        Allow,
        // Cancelled; `log_line` says why.
        Cancel,
    };
    Kind kind = Kind::Allow;
    std::string log_line; // without the line feed
};

// The scheme allow-list and the ad check (only while `adblock` holds). Allowing costs no
// allocation; only a cancelled navigation builds text.
NavigationVerdict decide_navigation(const url::Url& url, bool adblock);

// The line for an address the parser refuses (the engine should never report one).
std::string unparsable_navigation_line(std::string_view address);

} // namespace kiv::webviews
