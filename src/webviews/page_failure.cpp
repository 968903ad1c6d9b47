#include "webviews/page_failure.hpp"

namespace kiv::webviews {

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
    case LoadError::Other:
        break;
    }
    return PageFailure::Other;
}

} // namespace kiv::webviews
