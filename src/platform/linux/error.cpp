#include "platform/error.hpp"

#include <cerrno>
#include <cstring>

namespace kiv::platform {

std::string display_text(int code) {
    // strerror_r's GNU form may return a static string instead of filling the buffer.
    char buf[256];
    const char* msg = strerror_r(code, buf, sizeof buf);
    return std::string(msg) + " (os error " + std::to_string(code) + ")";
}

std::string last_error_text() {
    return display_text(errno);
}

} // namespace kiv::platform
