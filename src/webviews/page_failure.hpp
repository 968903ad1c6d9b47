#pragma once

#include <optional>
#include <string_view>

namespace kiv::webviews {

// What the engine says when a page doesn't load, in the kinds that ask different things of the
// user.
enum class LoadError {
    // Not a failure: another navigation took its place, it became a download, or the program
    // refused it.
    Cancelled,
    NameNotResolved,
    Refused,
    TimedOut,
    NetworkUnreachable,
    Certificate,
    Other,
};

// Why a page didn't load, as its tab tells the user.
enum class PageFailure { Offline, NameNotFound, Refused, TimedOut, Certificate, Other };

// Its name in the kiv-page-result payload: "offline", "name-not-found", "refused",
// "timed-out", "certificate", "failed".
std::string_view page_failure_name(PageFailure failure);

// The failure a load error stands for; nothing for a cancelled load, which is no failure. A name
// that doesn't resolve while the system has no network is the missing network, not the name:
// without one the resolver fails for every name.
std::optional<PageFailure> page_failure_of(LoadError error, bool network_available);

} // namespace kiv::webviews
