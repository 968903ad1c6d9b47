#include "platform/folders.hpp"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "platform/error.hpp"
#include "platform/windows/text.hpp"

namespace kiv::platform {

namespace {

// A value of the environment exactly as Windows keeps it, or nothing when it is unset.
// The Win32 block is read, not the C runtime's copy, so a value set by
// SetEnvironmentVariableW in this process is seen.
std::optional<std::wstring> environment_value(const wchar_t* name) {
    std::wstring value(256, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        DWORD n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
                return std::nullopt;
            return std::wstring();
        }
        if (n < value.size()) {
            value.resize(n);
            return value;
        }
        value.resize(n);
    }
}

} // namespace

std::expected<std::filesystem::path, std::string> executable_path() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0)
            return std::unexpected(last_error_text());
        // A full buffer means the name was cut short (the result is then not an error
        // everywhere, so the length is what tells).
        if (n < buf.size()) {
            buf.resize(n);
            return std::filesystem::path(buf);
        }
        if (buf.size() >= 32768)
            return std::unexpected(display_text(ERROR_INSUFFICIENT_BUFFER));
        buf.resize(buf.size() * 2);
    }
}

std::optional<std::filesystem::path> local_data_dir() {
    auto value = environment_value(L"LOCALAPPDATA");
    // An empty value would make the browser data land in whatever the working folder is.
    if (!value || value->empty() || !windows::is_valid_utf16(*value))
        return std::nullopt;
    return std::filesystem::path(*value);
}

std::filesystem::path user_temp_dir() {
    wchar_t buf[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    if (n == 0 || n > MAX_PATH)
        return std::filesystem::path();
    return std::filesystem::path(std::wstring(buf, n));
}

std::filesystem::path download_dir() {
    PWSTR known = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &known)) && known) {
        std::filesystem::path dir(known);
        CoTaskMemFree(known);
        return dir;
    }
    if (known)
        CoTaskMemFree(known);
    auto profile = environment_value(L"USERPROFILE");
    if (profile && !profile->empty())
        return std::filesystem::path(*profile) / L"Downloads";
    return std::filesystem::path();
}

} // namespace kiv::platform
