#include "shell/plugins/call_util.hpp"

#include <glib.h>

#include <cmath>

#include "shell/args.hpp"
#include "shell/main_thread.hpp"

namespace kiv::shell::plugins {

void on_main_loop(Call call, std::function<void(Call&)> body) {
    run_on_main_thread([call = std::move(call), body = std::move(body)]() mutable { body(call); });
}

std::expected<std::optional<std::int64_t>, std::string> integer_arg(const Call& call,
                                                                    std::string_view key) {
    auto v = arg_or<nlohmann::json>(call, key, nullptr);
    if (!v)
        return std::unexpected(v.error());
    if (v->is_null())
        return std::optional<std::int64_t>();
    if (v->is_number_unsigned() || (v->is_number_integer() && v->get<std::int64_t>() >= 0))
        return std::optional<std::int64_t>(v->get<std::int64_t>());
    if (v->is_number_float()) {
        double d = v->get<double>();
        if (d >= 0 && d <= 9007199254740991.0 && std::floor(d) == d)
            return std::optional<std::int64_t>(static_cast<std::int64_t>(d));
    }
    return std::unexpected(wrong_arg_error(call.name, key, "a non-negative integer"));
}

std::string base64_encode(std::string_view bytes) {
    gchar* out = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string s(out);
    g_free(out);
    return s;
}

std::optional<std::string> base64_decode(std::string_view text) {
    // g_base64_decode accepts anything; the alphabet and padding are checked here so a
    // mistyped body is an error rather than silently different bytes.
    if (text.size() % 4 != 0)
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool pad_ok =
            c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=');
        if (!(g_ascii_isalnum(c) || c == '+' || c == '/' || pad_ok))
            return std::nullopt;
    }
    std::string copy(text);
    gsize len = 0;
    guchar* out = g_base64_decode(copy.c_str(), &len);
    std::string s(reinterpret_cast<const char*>(out), len);
    g_free(out);
    return s;
}

} // namespace kiv::shell::plugins
