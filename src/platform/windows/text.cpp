/*
 * Converts between UTF-8 and the UTF-16 of the wide Win32 calls. Each conversion asks the system
 * for the length first, then fills a string of exactly that size. narrow first replaces unpaired
 * surrogates through lossy_utf16, so the system converter only ever sees well-formed text.
 */
#include "platform/windows/text.hpp"

#include <windows.h>

namespace kiv::platform::windows {

namespace {

bool is_high(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

std::wstring widen(std::string_view utf8) {
    if (utf8.empty())
        return {};
    // Without MB_ERR_INVALID_CHARS the conversion puts U+FFFD for ill-formed bytes.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    // A failed sizing call gives zero, so the result is then an empty string.
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(std::wstring_view wide) {
    if (wide.empty())
        return {};
    std::wstring clean = lossy_utf16(wide);
    int n = WideCharToMultiByte(CP_UTF8, 0, clean.data(), static_cast<int>(clean.size()), nullptr,
                                0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, clean.data(), static_cast<int>(clean.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

bool is_valid_utf16(std::wstring_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A high surrogate directly followed by a low one is a pair, and both are skipped; any
        // other surrogate is unpaired. For example, L"\xD800A" is rejected.
        if (is_high(text[i]) && i + 1 < text.size() && is_low(text[i + 1]))
            ++i;
        else if (is_high(text[i]) || is_low(text[i]))
            return false;
    }
    return true;
}

std::wstring lossy_utf16(std::wstring_view text) {
    std::wstring out(text);
    // The same pairing rule as is_valid_utf16: L"\xDC00\xD800\xDC00" becomes U+FFFD followed by
    // the intact pair.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (is_high(out[i]) && i + 1 < out.size() && is_low(out[i + 1]))
            ++i;
        else if (is_high(out[i]) || is_low(out[i]))
            out[i] = 0xFFFD;
    }
    return out;
}

} // namespace kiv::platform::windows
