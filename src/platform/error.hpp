#pragma once

#include <string>

namespace kiv::platform {

// The system's message for an error code followed by " (os error N)": the form every
// command answers with when the operating system refuses something.
std::string display_text(int code);

// display_text of the calling thread's last error (errno here, GetLastError on Windows).
std::string last_error_text();

} // namespace kiv::platform
