#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shell/call.hpp"

namespace kiv::shell {

// The argument reader: each key of a command's record is read in the record's order,
// and the first missing or ill-typed one rejects the call with an error that names the
// key and the command. Keys the command does not read are ignored.
template <class T> struct ArgKind;
template <> struct ArgKind<std::string> {
    static constexpr std::string_view name = "a string";
    static bool is(const nlohmann::json& j) { return j.is_string(); }
};
template <> struct ArgKind<bool> {
    static constexpr std::string_view name = "a boolean";
    static bool is(const nlohmann::json& j) { return j.is_boolean(); }
};
template <> struct ArgKind<double> {
    static constexpr std::string_view name = "a number";
    static bool is(const nlohmann::json& j) { return j.is_number(); }
};
template <> struct ArgKind<nlohmann::json> {
    static constexpr std::string_view name = "a value";
    static bool is(const nlohmann::json&) { return true; }
};

std::string missing_arg_error(std::string_view command, std::string_view key);
std::string wrong_arg_error(std::string_view command, std::string_view key,
                            std::string_view expected);

template <class T> std::expected<T, std::string> arg(const Call& call, std::string_view key) {
    if (!call.args.is_object())
        return std::unexpected(missing_arg_error(call.name, key));
    auto it = call.args.find(key);
    if (it == call.args.end())
        return std::unexpected(missing_arg_error(call.name, key));
    if (!ArgKind<T>::is(*it))
        return std::unexpected(wrong_arg_error(call.name, key, ArgKind<T>::name));
    return it->template get<T>();
}

// An optional key: absent or null gives the fallback; a present key of the wrong type
// is still an error.
template <class T>
std::expected<T, std::string> arg_or(const Call& call, std::string_view key, T fallback) {
    if (!call.args.is_object())
        return fallback;
    auto it = call.args.find(key);
    if (it == call.args.end() || it->is_null())
        return fallback;
    if (!ArgKind<T>::is(*it))
        return std::unexpected(wrong_arg_error(call.name, key, ArgKind<T>::name));
    return it->template get<T>();
}

} // namespace kiv::shell
