#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kiv::webviews {

// The engine's content-blocker rules that block every request (documents, frames, pictures,
// scripts, style sheets, fonts, media, fetch and XHR) to a host of the list or any of its
// subdomains, over http and https. A JSON array, one rule per host in the list's order.
std::string ad_filter_rules(std::span<const std::string_view> hosts);

// The pattern of one host's rule: the scheme, any subdomains, the host with its regular
// expression characters escaped, one optional trailing dot, then a port or the path.
std::string ad_filter_pattern(std::string_view host);

// The name the compiled rules are kept under: "ad-hosts-" and a hash of their text, so a
// changed list (or rule form) is compiled afresh and an unchanged one never again.
std::string ad_filter_identifier(std::string_view rules);

// Whether a name in the rules' store is one that ad_filter_identifier gives.
bool is_ad_filter_identifier(std::string_view identifier);

} // namespace kiv::webviews
