#include "platform/process.hpp"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "base/try.hpp"
#include "platform/error.hpp"
#include "platform/windows/command_line.hpp"
#include "platform/windows/handle.hpp"
#include "platform/windows/text.hpp"

namespace kiv::platform {

namespace {

using windows::UniqueHandle;

class WindowsChild final : public ChildProcess {
  public:
    WindowsChild(HANDLE process, HANDLE thread, DWORD id)
        : m_process(process), m_thread(thread), m_id(id) {}

    // Dropping the child releases its handles; the process itself keeps running.
    ~WindowsChild() override = default;

    void terminate() override { TerminateProcess(m_process.get(), 1); }

    void wait() override { WaitForSingleObject(m_process.get(), INFINITE); }

    std::optional<int> try_exit_status() override {
        // GetExitCodeProcess alone can't tell a running child from one that exited with
        // STILL_ACTIVE (259).
        if (WaitForSingleObject(m_process.get(), 0) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 0;
        if (!GetExitCodeProcess(m_process.get(), &code))
            return std::nullopt;
        return static_cast<int>(code);
    }

    long id() const override { return static_cast<long>(m_id); }

    void on_exit(std::function<void()> fn) override {
        // A handle of its own, so the watch outlives this object and its handles.
        HANDLE process = nullptr;
        if (!DuplicateHandle(GetCurrentProcess(), m_process.get(), GetCurrentProcess(), &process,
                             SYNCHRONIZE, FALSE, 0))
            return;
        std::thread([process = UniqueHandle(process), fn = std::move(fn)] {
            WaitForSingleObject(process.get(), INFINITE);
            fn();
        }).detach();
    }

  private:
    UniqueHandle m_process;
    UniqueHandle m_thread;
    DWORD m_id;
};

// An inheritable copy of one of our standard handles, so the child writes where we write
// even when our own handle was not made inheritable. Empty when we have none.
UniqueHandle inheritable_std_handle(DWORD which) {
    HANDLE h = GetStdHandle(which);
    if (!h || h == INVALID_HANDLE_VALUE)
        return {};
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        return {};
    return UniqueHandle(copy);
}

std::expected<PROCESS_INFORMATION, std::string>
start_process(const std::wstring& program, const std::vector<std::string>& args, DWORD flags) {
    std::vector<std::wstring> wide_args;
    wide_args.reserve(args.size());
    for (const auto& a : args)
        wide_args.push_back(windows::widen(a));
    auto line = windows::join_command_line(program, wide_args);
    if (!line)
        return std::unexpected(display_text(ERROR_INVALID_PARAMETER));

    UniqueHandle in = inheritable_std_handle(STD_INPUT_HANDLE);
    UniqueHandle out = inheritable_std_handle(STD_OUTPUT_HANDLE);
    UniqueHandle err = inheritable_std_handle(STD_ERROR_HANDLE);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in.get();
    si.hStdOutput = out.get();
    si.hStdError = err.get();

    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, so it gets a buffer of its own.
    if (!CreateProcessW(program.c_str(), line->data(), nullptr, nullptr, TRUE, flags, nullptr,
                        nullptr, &si, &pi))
        return std::unexpected(last_error_text());
    return pi;
}

bool has_folder_part(const std::wstring& program) {
    return program.find_first_of(L"\\/:") != std::wstring::npos;
}

bool is_file(const std::wstring& path) {
    DWORD attrs = GetFileAttributesW(path.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring system_folder(UINT(WINAPI* get)(LPWSTR, UINT)) {
    wchar_t buf[MAX_PATH];
    UINT n = get(buf, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return {};
    return std::wstring(buf, n);
}

// A bare program name is looked up in the system folders and then along PATH, never in the
// working folder: CreateProcessW's own search would start a "cmd.exe" planted in whatever
// folder we happen to be in.
std::optional<std::wstring> resolve_program(const std::wstring& program) {
    if (has_folder_part(program))
        return program;
    std::wstring name = program;
    if (name.find(L'.') == std::wstring::npos)
        name += L".exe";

    std::vector<std::wstring> folders;
    folders.push_back(system_folder(GetSystemDirectoryW));
    folders.push_back(system_folder(GetWindowsDirectoryW));
    std::wstring path(32767, L'\0');
    DWORD n = GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size()));
    path.resize(n < path.size() ? n : 0);
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(L';', start);
        if (end == std::wstring::npos)
            end = path.size();
        std::wstring folder = path.substr(start, end - start);
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
            folder = folder.substr(1, folder.size() - 2);
        // A relative entry would bring the working folder back in.
        bool drive =
            folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/');
        if (drive || folder.starts_with(L"\\\\"))
            folders.push_back(folder);
        start = end + 1;
    }
    for (const auto& folder : folders) {
        if (folder.empty())
            continue;
        std::wstring candidate = folder;
        if (candidate.back() != L'\\' && candidate.back() != L'/')
            candidate += L'\\';
        candidate += name;
        if (is_file(candidate))
            return candidate;
    }
    return std::nullopt;
}

// The job of the children that must end with us. Its one handle is never closed, so the
// system closes it when this process ends, however it ends, and the job then ends every
// process in it.
std::expected<HANDLE, std::string> bound_children_job() {
    static const std::expected<HANDLE, std::string> job =
        []() -> std::expected<HANDLE, std::string> {
        HANDLE j = CreateJobObjectW(nullptr, nullptr);
        if (!j)
            return std::unexpected(last_error_text());
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits,
                                     sizeof limits)) {
            auto error = last_error_text();
            CloseHandle(j);
            return std::unexpected(error);
        }
        return j;
    }();
    return job;
}

} // namespace

std::expected<std::unique_ptr<ChildProcess>, std::string>
spawn_child(const std::filesystem::path& program, const std::vector<std::string>& args) {
    auto job = TRY(bound_children_job());
    // Suspended until it is in the job, so it can't run (or start children of its own)
    // outside it.
    auto pi = TRY(start_process(program.native(), args, CREATE_NO_WINDOW | CREATE_SUSPENDED));
    auto child = std::make_unique<WindowsChild>(pi.hProcess, pi.hThread, pi.dwProcessId);
    if (!AssignProcessToJobObject(job, pi.hProcess)) {
        auto error = last_error_text();
        child->terminate();
        child->wait();
        return std::unexpected(error);
    }
    ResumeThread(pi.hThread);
    return child;
}

std::expected<void, std::string> spawn_detached(const std::string& program,
                                                const std::vector<std::string>& args) {
    auto resolved = resolve_program(windows::widen(program));
    if (!resolved)
        return std::unexpected(display_text(ERROR_FILE_NOT_FOUND));
    auto pi = TRY(start_process(*resolved, args, 0));
    // Nobody waits for it: the handles go at once and the process lives on its own.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return {};
}

std::expected<void, std::string> check_runnable(const std::filesystem::path& program) {
    if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES)
        return std::unexpected(last_error_text());
    return {};
}

// Windows can't put another program in a running process's place: the program starts on its
// own and this process ends.
std::string replace_process(const std::filesystem::path& program,
                            const std::vector<std::string>& args) {
    auto pi = start_process(program.native(), args, 0);
    if (!pi)
        return pi.error();
    CloseHandle(pi->hThread);
    CloseHandle(pi->hProcess);
    exit_now(0);
}

void exit_now(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace kiv::platform
