#include "platform/windows/command_line.hpp"

namespace kiv::platform::windows {

namespace {

void append_argument(std::wstring& line, std::wstring_view arg) {
    bool quote = arg.empty() || arg.find_first_of(L" \t") != std::wstring_view::npos;
    if (quote)
        line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
        } else {
            // n backslashes before a quote become 2n + 1, so the quote stays a character.
            if (c == L'"')
                line.append(backslashes + 1, L'\\');
            backslashes = 0;
        }
        line += c;
    }
    // Backslashes before the closing quote are doubled, or they would escape it.
    if (quote) {
        line.append(backslashes, L'\\');
        line += L'"';
    }
}

} // namespace

std::optional<std::wstring> join_command_line(std::wstring_view program,
                                              std::span<const std::wstring> args) {
    if (program.find_first_of(std::wstring_view(L"\"\0", 2)) != std::wstring_view::npos)
        return std::nullopt;
    std::wstring line = L"\"";
    line += program;
    line += L'"';
    for (const auto& arg : args) {
        if (arg.find(L'\0') != std::wstring::npos)
            return std::nullopt;
        line += L' ';
        append_argument(line, arg);
    }
    return line;
}

} // namespace kiv::platform::windows
