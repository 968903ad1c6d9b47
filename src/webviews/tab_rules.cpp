/*
 * Pure rules for tab web views with no engine calls: zoom limits, the background a tab stands on,
 * label checks, matching a waiting view to its create request, and download file names with
 * numbered alternatives cut to a byte limit.
 */
#include "webviews/tab_rules.hpp"

#include <algorithm>

namespace kiv::webviews {

double clamp_zoom(double factor) {
    // E.g. 0.1 gives 0.25, 7 gives 5, and 1.5 is kept.
    return std::clamp(factor, 0.25, 5.0);
}

std::optional<Rgba> tab_background(bool glass, bool composites, bool dark) {
    if (!glass)
        return std::nullopt;
    // Rgba{} is all channels 0, including alpha: fully see-through.
    if (composites)
        return Rgba{};
    if (dark)
        return Rgba{20 / 255.0, 19 / 255.0, 15 / 255.0, 1};
    return Rgba{1, 1, 1, 1};
}

std::optional<std::string> label_error(std::string_view label) {
    if (label.empty())
        return "webview label must not be empty";
    // Only ASCII is accepted, byte by byte; e.g. "tab 1" is refused for its space, and the message
    // quotes the whole label.
    for (char c : label) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '/' || c == ':' || c == '_';
        if (!ok)
            return "webview label '" + std::string(label) +
                   "' may hold only letters, digits, '-', '/', ':' and '_'";
    }
    return std::nullopt;
}

bool pending_view_fits(std::string_view waiting_label, std::string_view waiting_address,
                       std::string_view label, std::string_view address) {
    // A named waiting view ignores the address; an unnamed one without an address matches nothing.
    if (!waiting_label.empty())
        return waiting_label == label;
    return !waiting_address.empty() && waiting_address == address;
}

std::string download_file_name(std::string_view suggested) {
    // Splits on both '/' and '\\', e.g. "..\\x\\a.txt" gives "a.txt"; the bytes kept are not
    // checked for UTF-8.
    auto slash = suggested.find_last_of("/\\");
    std::string_view last =
        slash == std::string_view::npos ? suggested : suggested.substr(slash + 1);
    if (last.empty() || last == "." || last == "..")
        return "file";
    return std::string(last);
}

namespace {

// Where the extension begins: the last dot, unless the name starts with it (".bashrc").
size_t extension_start(std::string_view name) {
    auto dot = name.find_last_of('.');
    // E.g. "archive.tar.gz" gives the position of ".gz", while ".bashrc" and "README" give the
    // full length, so they have no extension.
    return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
}

std::string number_suffix(int n) {
    return n == 0 ? std::string() : " (" + std::to_string(n) + ")";
}

// The longest start of text within max_bytes that ends between two UTF-8 characters.
std::string_view utf8_prefix(std::string_view text, size_t max_bytes) {
    // Text that already fits is returned whole. Otherwise text[max_bytes] exists, and stepping
    // back over continuation bytes puts the cut before a character's start; e.g. "aé" (61 C3 A9)
    // with a limit of 2 gives "a".
    if (text.size() <= max_bytes)
        return text;
    size_t end = max_bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

std::string numbered_name(std::string_view name, int n) {
    // Without a limit only an empty name has no character to keep.
    return fitted_name(name, n, std::string_view::npos).value_or(number_suffix(n));
}

std::optional<std::string> fitted_name(std::string_view name, int n, size_t max_bytes) {
    // E.g. "report.pdf", n = 2 and max 12: suffix " (2)" and ".pdf" take 8 bytes, leaving 4 for
    // the stem, so the result is "repo (2).pdf".
    const std::string number = number_suffix(n);
    size_t dot = extension_start(name);
    std::string_view stem = name.substr(0, dot);
    std::string_view extension = name.substr(dot);
    // Extension and number leaving no byte for the stem: the whole name becomes the stem, e.g.
    // "a.verylongext", n = 1 and max 10 gives "a.very (1)".
    if (extension.size() + number.size() >= max_bytes) {
        stem = name;
        extension = {};
    }
    // Guards the subtraction below from going below zero.
    if (number.size() >= max_bytes)
        return std::nullopt;
    std::string_view kept = utf8_prefix(stem, max_bytes - number.size() - extension.size());
    // Empty when the stem is empty or its first character is longer than the room left.
    if (kept.empty())
        return std::nullopt;
    return std::string(kept) + number + std::string(extension);
}

} // namespace kiv::webviews
