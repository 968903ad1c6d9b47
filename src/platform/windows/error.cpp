/*
 * Turns a Windows system error code into a one-line message for display, with the code appended.
 */
#include "platform/error.hpp"

#include <windows.h>

#include <string_view>

#include "platform/windows/text.hpp"

namespace kiv::platform {

std::string display_text(int code) {
    wchar_t* buf = nullptr;
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&buf), 0, nullptr);
    std::string message;
    if (n > 0 && buf) {
        std::wstring_view text(buf, n);
        // System messages end in a line break; the code follows on the same line.
        while (!text.empty() &&
               (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
            text.remove_suffix(1);
        message = windows::narrow(text);
    }
    // The buffer comes from FormatMessageW and is freed with LocalFree, even when the text was
    // discarded.
    if (buf)
        LocalFree(buf);
    // When formatting fails or gives nothing, code 1234 becomes "Unknown error (os error 1234)".
    if (message.empty())
        message = "Unknown error";
    return message + " (os error " + std::to_string(code) + ")";
}

std::string last_error_text() {
    return display_text(static_cast<int>(GetLastError()));
}

} // namespace kiv::platform
