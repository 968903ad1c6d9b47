#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kiv::url {

// "Domain to ASCII" of the WHATWG URL Standard with beStrict false: UTS #46 processing,
// non-transitional, with CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off and
// CheckBidi and CheckJoiners on. The input is well-formed UTF-8. To keep the cost of a
// crafted address bounded, a domain that needs more than ASCII lowering fails beyond
// 64 KiB, and so does a label that needs Punycode beyond 1000 UTF-16 code units.
std::expected<std::string, std::string> domain_to_ascii(std::string_view domain);

} // namespace kiv::url
