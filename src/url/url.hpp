#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::url {

// A URL record of the WHATWG URL Standard, with the pieces callers need already
// serialised.
struct Url {
    std::string scheme; // lower case, without the ':'
    std::string username;
    std::string password;
    std::optional<std::string> host; // serialised host; nothing for a null host
    std::optional<std::uint16_t> port;
    std::string path; // serialised path (an opaque path as it stands)
    std::optional<std::string> query;
    std::optional<std::string> fragment;
    bool opaque_path = false;

    // The URL serializer's output: the normalised form used in payloads and log lines.
    std::string href() const;
    // True for the special schemes (ftp, file, http, https, ws, wss).
    bool special() const;
};

// Parses input against an optional base. The error text names the validation failure
// that made parsing fail (for example "relative URL without a base").
std::expected<Url, std::string> parse(std::string_view input, const Url* base = nullptr);

} // namespace kiv::url
