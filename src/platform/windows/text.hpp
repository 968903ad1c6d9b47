#pragma once

#include <string>
#include <string_view>

namespace kiv::platform::windows {

// UTF-8 to UTF-16 for the wide Win32 calls; ill-formed input becomes U+FFFD.
std::wstring widen(std::string_view utf8);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view wide);

// Whether the text is well-formed UTF-16 (no unpaired surrogate). Windows hands out
// names and environment values that need not be.
bool is_valid_utf16(std::wstring_view text);

// The text with every unpaired surrogate replaced by U+FFFD.
std::wstring lossy_utf16(std::wstring_view text);

} // namespace kiv::platform::windows
