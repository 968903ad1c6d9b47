#pragma once

#include <optional>
#include <string_view>

#include "url/url.hpp"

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
    RefusedPort,
    Other,
};

// Why a page didn't load, as its tab tells the user.
enum class PageFailure { Offline, NameNotFound, Refused, TimedOut, Certificate, BadPort, Other };

// Its name in the kiv-page-result payload: "offline", "name-not-found", "refused",
// "timed-out", "certificate", "bad-port", "failed".
std::string_view page_failure_name(PageFailure failure);

// The failure a load error stands for; nothing for a cancelled load, which is no failure. A name
// that doesn't resolve while the system has no network is the missing network, not the name:
// without one the resolver fails for every name.
std::optional<PageFailure> page_failure_of(LoadError error, bool network_available);

// An http or https address at a port of another protocol's (mail, file sharing, X), which no
// browser connects to for a page: the Fetch Standard's "bad port".
// https://fetch.spec.whatwg.org/#bad-port
bool has_bad_port(const url::Url& url);

} // namespace kiv::webviews
