// libFuzzer target for the URL parser. Besides crashes and sanitizer reports it checks
// two properties of every URL that parses: its serialisation is printable ASCII, and
// parsing the serialisation again gives the same serialisation.
//
// A NUL byte in the input splits it into a base and a reference resolved against it.

#include "url/url.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(const std::expected<kiv::url::Url, std::string>& url) {
    if (!url) {
        if (url.error().empty()) {
            std::fprintf(stderr, "failure without an error text\n");
            std::abort();
        }
        return;
    }
    const std::string href = url->href();
    for (char c : href) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            std::fprintf(stderr, "href not printable ASCII: %s\n", href.c_str());
            std::abort();
        }
    }
    auto again = kiv::url::parse(href);
    if (!again || again->href() != href) {
        std::fprintf(stderr, "href does not read back: %s -> %s\n", href.c_str(),
                     again ? again->href().c_str() : again.error().c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check(kiv::url::parse(input));
    const std::size_t nul = input.find('\0');
    if (nul != std::string_view::npos) {
        auto base = kiv::url::parse(input.substr(0, nul));
        if (base) {
            check(kiv::url::parse(input.substr(nul + 1), &*base));
        }
    }
    return 0;
}
