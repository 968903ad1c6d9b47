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
        // A key-bridge address: cancelled, and `cmd` (the address's host, empty when it has
        // none) is the command the page asks for.
        Bridge,
    };
    Kind kind = Kind::Allow;
    std::string log_line; // without the line feed
    std::string cmd;
};

// The scheme allow-list, the ad check (only while `adblock` holds) and the key bridge.
// Allowing costs no allocation; only a cancelled or bridged navigation builds text.
NavigationVerdict decide_navigation(const url::Url& url, bool adblock);

// The line for an address the parser refuses (the engine should never report one).
std::string unparsable_navigation_line(std::string_view address);

// "[kiv] cmd bridge: <cmd> (from <label>)"
std::string cmd_bridge_line(std::string_view cmd, std::string_view label);

} // namespace kiv::webviews
