// Reads one case a line and prints the parsed URL record as one JSON object a line, the
// same shape as reference/parse.mjs prints from the reference implementation.
//
// A case is a JSON string (the input) or an array [input, base]. Either may instead be
// {"hex": "..."} to give raw bytes, which need not be valid UTF-8.

#include "url/url.hpp"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>

namespace {

std::string hex_bytes(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

std::string text_of(const nlohmann::json& value) {
    if (value.is_object()) {
        return hex_bytes(value.at("hex").get<std::string>());
    }
    return value.get<std::string>();
}

nlohmann::json record(const kiv::url::Url& url) {
    nlohmann::json out = {
        {"href", url.href()},       {"scheme", url.scheme}, {"username", url.username},
        {"password", url.password}, {"host", nullptr},      {"port", nullptr},
        {"path", url.path},         {"query", nullptr},     {"fragment", nullptr},
    };
    if (url.host) {
        out["host"] = *url.host;
    }
    if (url.port) {
        out["port"] = *url.port;
    }
    if (url.query) {
        out["query"] = *url.query;
    }
    if (url.fragment) {
        out["fragment"] = *url.fragment;
    }
    return out;
}

nlohmann::json run_case(const nlohmann::json& item) {
    std::string input;
    std::optional<std::string> base_text;
    if (item.is_array()) {
        input = text_of(item.at(0));
        if (item.size() > 1 && !item.at(1).is_null()) {
            base_text = text_of(item.at(1));
        }
    } else {
        input = text_of(item);
    }
    std::optional<kiv::url::Url> base;
    if (base_text) {
        auto parsed = kiv::url::parse(*base_text);
        if (!parsed) {
            return {{"failure", "base"}};
        }
        base = std::move(*parsed);
    }
    auto url = kiv::url::parse(input, base ? &*base : nullptr);
    if (!url) {
        return {{"failure", "input"}, {"error", url.error()}};
    }
    return record(*url);
}

} // namespace

int main() {
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        nlohmann::json result;
        try {
            result = run_case(nlohmann::json::parse(line));
        } catch (const std::exception& e) {
            result = {{"failure", "case"}, {"error", e.what()}};
        }
        std::cout << result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }
    return 0;
}
