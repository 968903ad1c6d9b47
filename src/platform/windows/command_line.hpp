#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kiv::platform::windows {

// Joins a program and its arguments into the one command line that CreateProcessW takes, so
// that the child's C runtime (and CommandLineToArgvW) splits it back into the same vector.
// The program is always quoted (a file name can't hold a double quote); an argument is
// quoted when it is empty or holds a blank or a tab, and inner double quotes are escaped
// together with the backslashes before them. Nothing when a piece can't be carried: a NUL
// anywhere, or a double quote in the program.
std::optional<std::wstring> join_command_line(std::wstring_view program,
                                              std::span<const std::wstring> args);

} // namespace kiv::platform::windows
