#include "platform/open_path.hpp"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "platform/error.hpp"
#include "platform/process.hpp"
#include "platform/windows/text.hpp"

namespace kiv::platform {

namespace {

// ShellExecuteEx may hand the item to shell extensions, which want COM on the calling
// thread. The guard undoes only an initialisation of its own.
class ComScope {
  public:
    ComScope()
        : m_ok(SUCCEEDED(
              CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComScope() {
        if (m_ok)
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

  private:
    bool m_ok;
};

// The older SE_ERR_ codes, for a failure that set no thread error.
DWORD error_of_shell_result(INT_PTR result) {
    switch (result) {
    case SE_ERR_FNF:
        return ERROR_FILE_NOT_FOUND;
    case SE_ERR_PNF:
        return ERROR_PATH_NOT_FOUND;
    case SE_ERR_ACCESSDENIED:
        return ERROR_ACCESS_DENIED;
    case SE_ERR_OOM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SE_ERR_SHARE:
        return ERROR_SHARING_VIOLATION;
    case SE_ERR_DLLNOTFOUND:
        return ERROR_DLL_NOT_FOUND;
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY:
        return ERROR_DDE_FAIL;
    default:
        return ERROR_NO_ASSOCIATION;
    }
}

} // namespace

std::expected<void, std::string> open_path(const std::string& path) {
    std::wstring item = windows::widen(path);
    // A NUL would silently cut the path short and open some other item.
    if (item.empty() || item.find(L'\0') != std::wstring::npos)
        return std::unexpected(display_text(ERROR_INVALID_PARAMETER));

    // A missing item is told apart here: the shell would put up a dialog of its own for it,
    // while the interface shows the answer anyway.
    if (GetFileAttributesW(item.c_str()) == INVALID_FILE_ATTRIBUTES)
        return std::unexpected(last_error_text());

    ComScope com;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOASYNC: the action has been started by the time we answer. No verb: the item's
    // default action, as a double click in the file manager (which offers "Open with" for
    // a type that has no program).
    info.fMask = SEE_MASK_NOASYNC;
    info.lpFile = item.c_str();
    info.nShow = SW_SHOWNORMAL;
    SetLastError(ERROR_SUCCESS);
    if (ShellExecuteExW(&info))
        return {};
    DWORD code = GetLastError();
    if (code == ERROR_SUCCESS)
        code = error_of_shell_result(reinterpret_cast<INT_PTR>(info.hInstApp));
    return std::unexpected(display_text(static_cast<int>(code)));
}

void reveal_path(const std::string& path, Revealed done) {
    // Starting explorer doesn't wait for it, so the answer is there at once.
    done(spawn_detached("explorer", {"/select,", path}));
}

} // namespace kiv::platform
