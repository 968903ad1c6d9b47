#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kiv::url {

// The host parser of the WHATWG URL Standard. Answers the serialised host: a domain in
// ASCII, an IPv4 address in dotted decimal, an IPv6 address in brackets with its longest
// run of zero pieces compressed, or an opaque host percent-encoded. `opaque` is true for
// URLs of a non-special scheme.
std::expected<std::string, std::string> parse_host(std::string_view input, bool opaque);

// The pieces of the two address parsers, exposed for tests.
std::expected<std::uint32_t, std::string> parse_ipv4(std::string_view input);
std::expected<std::string, std::string> parse_ipv6(std::string_view input);

} // namespace kiv::url
