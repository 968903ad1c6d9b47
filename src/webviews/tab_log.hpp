#pragma once

#include <string>
#include <string_view>

#include "base/log.hpp"

namespace kiv::webviews {

// The shortest decimal text that reads back to the same double, never in exponent form
// and without a fraction when the value is whole (1280, -100000, 0.5).
std::string number_text(double value);

struct WebviewCreateArgs;

// Diagnostic lines of the tab commands, without the line feed. Labels and URLs stand as
// received; numbers as number_text gives them, before the rectangle rule.
std::string create_entry_line(const WebviewCreateArgs& args);
std::string create_reuse_line(std::string_view label);
std::string create_ok_line(std::string_view label);
std::string create_error_line(std::string_view label, std::string_view error);
std::string destroy_line(std::string_view label);
// "[kiv] cmd bridge: <cmd> (from <label>)"
std::string cmd_bridge_line(std::string_view cmd, std::string_view label);
// A download that could not be given a place: "[kiv] download failed: " url ": " reason.
std::string download_failed_line(std::string_view url, std::string_view reason);

// The tab commands write their lines through the program's one diagnostic writer.
using base::write_log_line;

} // namespace kiv::webviews
