/*
 * Finds the first web address in dropped text, line by line, and uses the URL parser both to check
 * it and to give its normalised form.
 */
#include "webviews/dropped_address.hpp"

#include "base/split.hpp"
#include "url/url.hpp"

namespace kiv::webviews {

namespace {

constexpr std::string_view kSpace = " \t\r\n";

std::string_view trimmed(std::string_view s) {
    auto first = s.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

} // namespace

std::optional<std::string> dropped_web_address(std::string_view data) {
    // Blank lines, comment lines and lines with inner whitespace are skipped, so prose gives
    // nothing; the trim also removes the "\r" of CRLF lines.
    for (std::string_view piece : base::split(data, '\n')) {
        std::string_view line = trimmed(piece);
        if (line.empty() || line.front() == '#' ||
            line.find_first_of(kSpace) != std::string_view::npos)
            continue;
        auto url = url::parse(line);
        if (url && (url->scheme == "http" || url->scheme == "https"))
            return url->href();
    }
    return std::nullopt;
}

} // namespace kiv::webviews
