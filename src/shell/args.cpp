/*
 * Builds the texts the argument reader rejects calls with, e.g. "command open: missing argument
 * 'path'".
 */
#include "shell/args.hpp"

namespace kiv::shell {

std::string missing_arg_error(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + ": missing argument '" + std::string(key) + "'";
}

std::string wrong_arg_error(std::string_view command, std::string_view key,
                            std::string_view expected) {
    return "command " + std::string(command) + ": argument '" + std::string(key) + "' must be " +
           std::string(expected);
}

} // namespace kiv::shell
