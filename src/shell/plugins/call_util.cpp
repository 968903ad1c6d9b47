/*
 * Runs a call's handler on the main loop's thread, and reads an optional argument as a
 * non-negative integer, taking JSON integers and whole-valued floats alike.
 */
#include "shell/plugins/call_util.hpp"

#include <cmath>

#include "base/try.hpp"
#include "shell/args.hpp"
#include "shell/main_thread.hpp"

namespace kiv::shell::plugins {

void on_main_loop(Call call, std::function<void(Call&)> body) {
    run_on_main_thread([call = std::move(call), body = std::move(body)]() mutable { body(call); });
}

std::expected<std::optional<std::int64_t>, std::string> integer_arg(const Call& call,
                                                                    std::string_view key) {
    auto v = TRY(arg_or<nlohmann::json>(call, key, nullptr));
    if (v.is_null())
        return std::optional<std::int64_t>();
    // A negative signed integer is neither unsigned nor non-negative, and it fails the float test
    // below, so it ends in the error.
    if (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0))
        return std::optional<std::int64_t>(v.get<std::int64_t>());
    if (v.is_number_float()) {
        double d = v.get<double>();
        // 9007199254740991.0 is 2^53 - 1, the largest whole number a double holds exactly, so 3.0
        // passes as 3 while 3.5 and -1.0 are refused.
        if (d >= 0 && d <= 9007199254740991.0 && std::floor(d) == d)
            return std::optional<std::int64_t>(static_cast<std::int64_t>(d));
    }
    return std::unexpected(wrong_arg_error(call.name, key, "a non-negative integer"));
}

} // namespace kiv::shell::plugins
