/*
 * Turns engine load errors into the failures a tab shows, names them for the page-result payload,
 * and tests addresses against the bad-port table.
 */
#include "webviews/page_failure.hpp"

#include <algorithm>
#include <cstdint>

namespace kiv::webviews {

// Other, like any value the switch does not list, falls through to "failed".
std::string_view page_failure_name(PageFailure failure) {
    switch (failure) {
    case PageFailure::Offline:
        return "offline";
    case PageFailure::NameNotFound:
        return "name-not-found";
    case PageFailure::Refused:
        return "refused";
    case PageFailure::TimedOut:
        return "timed-out";
    case PageFailure::Certificate:
        return "certificate";
    case PageFailure::BadPort:
        return "bad-port";
    case PageFailure::Other:
        break;
    }
    return "failed";
}

std::optional<PageFailure> page_failure_of(LoadError error, bool network_available) {
    switch (error) {
    case LoadError::Cancelled:
        return std::nullopt;
    case LoadError::NameNotResolved:
        return network_available ? PageFailure::NameNotFound : PageFailure::Offline;
    case LoadError::Refused:
        return PageFailure::Refused;
    case LoadError::TimedOut:
        return PageFailure::TimedOut;
    case LoadError::NetworkUnreachable:
        return PageFailure::Offline;
    case LoadError::Certificate:
        return PageFailure::Certificate;
    case LoadError::RefusedPort:
        return PageFailure::BadPort;
    case LoadError::Other:
        break;
    }
    // Other, and any value the switch does not list, becomes PageFailure::Other.
    return PageFailure::Other;
}

bool has_bad_port(const url::Url& url) {
    // The table's first column, in order.
    static constexpr std::uint16_t kBadPorts[] = {
        0,    1,    7,    9,    11,   13,   15,   17,   19,   20,   21,   22,   23,    25,
        37,   42,   43,   53,   69,   77,   79,   87,   95,   101,  102,  103,  104,   109,
        110,  111,  113,  115,  117,  119,  123,  135,  137,  139,  143,  161,  179,   389,
        427,  465,  512,  513,  514,  515,  526,  530,  531,  532,  540,  548,  554,   556,
        563,  587,  601,  636,  989,  990,  993,  995,  1719, 1720, 1723, 2049, 3659,  4045,
        4190, 5060, 5061, 6000, 6566, 6665, 6666, 6667, 6668, 6669, 6679, 6697, 10080,
    };
    if (!url.port || (url.scheme != "http" && url.scheme != "https"))
        return false;
    // binary_search needs the table sorted ascending, so any port added to it must keep that
    // order.
    return std::ranges::binary_search(kBadPorts, *url.port);
}

} // namespace kiv::webviews
