/*
 * Joins the line and its line feed in one buffer, so a single fwrite carries both, then flushes.
 */
#include "base/log.hpp"

#include <cstdio>
#include <string>

namespace kiv::base {

void write_log_line(std::string_view line) {
    std::string text(line);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace kiv::base
