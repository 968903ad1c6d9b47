#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kiv::webviews {

// Advertising networks whose hosts a tab never navigates to while ad blocking is on: ad
// servers and exchanges, native-advertising and pop-under networks, audience-measurement
// trackers, and the ad-serving hosts of three larger companies. Lower-case ASCII, no dots
// at either end; the list order is the matching order.
extern const std::array<std::string_view, 31> ad_hosts;

// The first entry that host equals or is a subdomain of (at any depth), or nothing. Byte
// for byte and case-sensitive: the URL parser has already lowered the host and turned an
// international name into its ASCII form. One trailing dot (the fully qualified spelling of
// the same host) is ignored. Allocates nothing.
std::optional<std::string_view> match_ad_host(std::string_view host);

} // namespace kiv::webviews
