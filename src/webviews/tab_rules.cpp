#include "webviews/tab_rules.hpp"

#include <algorithm>

namespace kiv::webviews {

double clamp_zoom(double factor) {
    return std::clamp(factor, 0.25, 5.0);
}

std::optional<std::string> label_error(std::string_view label) {
    if (label.empty())
        return "webview label must not be empty";
    for (char c : label) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '/' || c == ':' || c == '_';
        if (!ok)
            return "webview label '" + std::string(label) +
                   "' may hold only letters, digits, '-', '/', ':' and '_'";
    }
    return std::nullopt;
}

std::string download_file_name(std::string_view suggested) {
    auto slash = suggested.find_last_of("/\\");
    std::string_view last =
        slash == std::string_view::npos ? suggested : suggested.substr(slash + 1);
    if (last.empty() || last == "." || last == "..")
        return "file";
    return std::string(last);
}

std::string numbered_name(std::string_view name, int n) {
    if (n == 0)
        return std::string(name);
    auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0)
        dot = name.size();
    return std::string(name.substr(0, dot)) + " (" + std::to_string(n) + ")" +
           std::string(name.substr(dot));
}

} // namespace kiv::webviews
