#pragma once

#include <string_view>

namespace kiv::base {

// Writes one diagnostic line (given without its line feed) to standard error in one piece,
// so that lines written from several threads never interleave.
void write_log_line(std::string_view line);

} // namespace kiv::base
