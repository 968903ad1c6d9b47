#pragma once

#include <expected>
#include <utility>

// TRY(expr): the value of a std::expected, or an early return of its error from the
// enclosing function, so a chain of steps that may fail reads as straight-line code:
//
//     auto url = TRY(arg<std::string>(call, "url"));
//
// The enclosing function returns a std::expected whose error type takes the one forwarded.
// A statement expression (GCC, Clang) is what lets the macro both return and yield a value.
#define TRY(expression)                                                                            \
    ({                                                                                             \
        auto&& kiv_try_result = (expression);                                                      \
        if (!kiv_try_result) [[unlikely]]                                                          \
            return std::unexpected(std::move(kiv_try_result).error());                             \
        std::move(kiv_try_result).value();                                                         \
    })

// TRY_OR(fail, expr): the same for a function that answers its error some other way than by
// returning it; `return fail(error)` leaves it. A command handler rejects its call:
//
//     auto args = TRY_OR(call.reply.reject, read_label_args(call));
#define TRY_OR(fail, expression)                                                                   \
    ({                                                                                             \
        auto&& kiv_try_result = (expression);                                                      \
        if (!kiv_try_result) [[unlikely]]                                                          \
            return fail(std::move(kiv_try_result).error());                                        \
        std::move(kiv_try_result).value();                                                         \
    })
