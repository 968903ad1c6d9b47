/*
 * Builds the tab commands' diagnostic lines as plain strings without line feeds, with numbers
 * formatted by number_text.
 */
#include "webviews/tab_log.hpp"

#include <charconv>

#include "webviews/tab_args.hpp"

namespace kiv::webviews {

std::string number_text(double value) {
    // Fixed notation of the largest double takes 309 digits, of the smallest 1076.
    char buf[1100];
    // Without a precision argument, to_chars gives the shortest fixed text that reads back to the
    // same value, e.g. 1280.0 as "1280" and 0.5 as "0.5".
    auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return "nan";
    return std::string(buf, result.ptr);
}

std::string create_entry_line(const WebviewCreateArgs& a) {
    std::string line = "[kiv] webview_create label=";
    line.append(a.label)
        .append(" url=")
        .append(a.url)
        .append(" glass=")
        .append(a.glass ? "true" : "false")
        .append(" x=")
        .append(number_text(a.x))
        .append(" y=")
        .append(number_text(a.y))
        .append(" w=")
        .append(number_text(a.width))
        .append(" h=")
        .append(number_text(a.height));
    return line;
}

std::string create_reuse_line(std::string_view label) {
    // Logged when a create names a view that already exists and only moves it.
    return "[kiv] webview_create reuse label=" + std::string(label) + " (reposition only)";
}

std::string create_ok_line(std::string_view label) {
    return "[kiv] webview_create OK label=" + std::string(label);
}

std::string create_error_line(std::string_view label, std::string_view error) {
    return "[kiv] webview_create ERR label=" + std::string(label) + ": " + std::string(error);
}

std::string destroy_line(std::string_view label) {
    return "[kiv] webview_destroy label=" + std::string(label);
}

std::string cmd_bridge_line(std::string_view cmd, std::string_view label) {
    std::string line = "[kiv] cmd bridge: ";
    // E.g. cmd "next-tab" from label "t1" gives "[kiv] cmd bridge: next-tab (from t1)".
    line.append(cmd).append(" (from ").append(label).append(")");
    return line;
}

std::string download_failed_line(std::string_view url, std::string_view reason) {
    // url and reason appear unchanged, with no escaping, so a reason containing ": " reads like a
    // second separator.
    return "[kiv] download failed: " + std::string(url) + ": " + std::string(reason);
}

} // namespace kiv::webviews
