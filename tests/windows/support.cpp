/*
 * Gives the Windows test executable its helper roles and the tools tests use to drive it.
 * run_helper_role reads the process's own command line; when the first argument names a role, it
 * performs that role and returns its exit code, and otherwise returns nothing so the program runs
 * as a normal test. Roles hand data back in one of two ways: NUL-ended arguments on standard
 * output, or a file written beside the path in KIV_ARGS_FILE and renamed into place. Tests read
 * that file back with wait_for_record and split_nul_ended. EnvOverride and StdoutToFile change
 * process-wide state and restore it in their destructors, and children_named and
 * end_children_named find and end processes this one started.
 */
#include "support.hpp"

#include <shellapi.h>
#include <tlhelp32.h>

#include <atomic>
#include <cwctype>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "platform/browser_registration.hpp"
#include "platform/folders.hpp"
#include "platform/process.hpp"
#include "platform/windows/handle.hpp"
#include "platform/windows/text.hpp"

namespace kiv::test {

namespace {

using platform::windows::narrow;

// CommandLineToArgvW splits the wide command line into one block of strings; each is narrowed and
// copied before the block is released with LocalFree.
std::vector<std::string> own_arguments() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> out;
    for (int i = 0; i < argc; ++i)
        out.push_back(narrow(argv[i]));
    LocalFree(argv);
    return out;
}

// Each argument from index from onward gets a trailing NUL, so empty arguments survive:
// {"a","","b"} from 0 gives "a\0\0b\0", which split_nul_ended turns back into three strings. If
// from is past the end, the result is empty.
std::string nul_ended(const std::vector<std::string>& args, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < args.size(); ++i) {
        text += args[i];
        text += '\0';
    }
    return text;
}

// Success needs the whole text written in this one call; a short write counts as failure.
bool write_all(HANDLE h, const std::string& text) {
    DWORD written = 0;
    return WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

std::wstring lower(std::wstring s) {
    for (auto& c : s)
        c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

} // namespace

std::optional<int> run_helper_role() {
    auto args = own_arguments();
    if (args.size() < 2)
        return std::nullopt;
    // args[0] is the program path, so the role is the first real argument and the role's own
    // arguments start at index 2.
    const std::string& role = args[1];
    if (role == kPrintArgs)
        return write_all(GetStdHandle(STD_OUTPUT_HANDLE), nul_ended(args, 2)) ? 0 : 3;
    if (role == kRecordArgs) {
        wchar_t target[MAX_PATH];
        if (!GetEnvironmentVariableW(L"KIV_ARGS_FILE", target, MAX_PATH))
            return 3;
        // Written beside and renamed, so a watcher never sees half of it.
        std::wstring part = std::wstring(target) + L".part";
        {
            std::ofstream f(std::filesystem::path(part), std::ios::binary);
            f << nul_ended(args, 2);
        }
        return MoveFileExW(part.c_str(), target, MOVEFILE_REPLACE_EXISTING) ? 0 : 3;
    }
    // Without a code argument this role falls through and the function ends with nullopt.
    if (role == kExitWith && args.size() > 2)
        return std::stoi(args[2]);
    // The child's id is recorded before the parent sleeps, so a test can look up the grandchild
    // while its parent is still alive.
    if (role == kParentOfSleeper) {
        auto child = platform::spawn_child(self_path(), {kSleep});
        wchar_t target[MAX_PATH];
        if (!child || !GetEnvironmentVariableW(L"KIV_ARGS_FILE", target, MAX_PATH))
            return 3;
        std::wstring part = std::wstring(target) + L".part";
        {
            std::ofstream f(std::filesystem::path(part), std::ios::binary);
            f << (*child)->id();
        }
        if (!MoveFileExW(part.c_str(), target, MOVEFILE_REPLACE_EXISTING))
            return 3;
        // Sleeps 120 seconds unless the process is ended earlier.
        Sleep(120000);
        return 0;
    }
    if (role == kSleep) {
        Sleep(120000);
        return 0;
    }
    if (role == kRegister) {
        auto done = platform::register_browser();
        if (!done) {
            std::cerr << done.error() << "\n";
            return 1;
        }
        return 0;
    }
    return std::nullopt;
}

std::filesystem::path self_path() {
    return platform::executable_path().value();
}

std::filesystem::path fresh_folder(const std::wstring& name) {
    // The process id and a per-call counter keep folders from different processes and calls apart;
    // remove_all clears anything left by an earlier process that had the same id.
    static std::atomic<int> counter = 0;
    auto dir = platform::user_temp_dir() /
               (L"kiv-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(counter++)) /
               name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Text after the last NUL is dropped, so "a\0b" gives only {"a"}, and an empty input gives an
// empty vector.
std::vector<std::string> split_nul_ended(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

// done is checked before the deadline, so it runs at least once even with a zero limit; between
// checks the loop sleeps 20 ms.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Seen under Wine: the renaming process keeps the file open for deletion a moment after it
// appears under its name, and an open for reading in that moment is refused (a sharing
// violation), which a plain read would take for an empty file.
std::optional<std::string> wait_for_record(const std::filesystem::path& path,
                                           std::chrono::milliseconds limit) {
    std::optional<std::string> text;
    wait_until(
        [&] {
            // A file that cannot be opened yet counts as not ready. Once it opens, its contents
            // are taken as whole, because the rename only exposes a finished file. If it never
            // opens, text stays empty.
            std::ifstream f(path, std::ios::binary);
            if (!f.is_open())
                return false;
            std::stringstream s;
            s << f.rdbuf();
            text = s.str();
            return true;
        },
        limit);
    return text;
}

EnvOverride::EnvOverride(const wchar_t* name, const std::optional<std::wstring>& value)
    : m_name(name) {
    // 32767 characters is the largest environment value Windows allows, so one call suffices.
    // SetLastError clears any stale code so that a variable set to an empty string (n is 0 but the
    // error is not ERROR_ENVVAR_NOT_FOUND) is told apart from an absent one.
    std::wstring old(32767, L'\0');
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(name, old.data(), static_cast<DWORD>(old.size()));
    if (n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND) {
        old.resize(n);
        m_old = old;
    }
    SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
}

EnvOverride::~EnvOverride() {
    // Puts back the old value, or removes the variable if it did not exist before.
    SetEnvironmentVariableW(m_name.c_str(), m_old ? m_old->c_str() : nullptr);
}

StdoutToFile::StdoutToFile(const std::filesystem::path& file)
    : m_old(GetStdHandle(STD_OUTPUT_HANDLE)),
      m_file(CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    SetStdHandle(STD_OUTPUT_HANDLE, m_file);
}

StdoutToFile::~StdoutToFile() {
    // The old handle is restored before the file is closed, so standard output never names a
    // closed handle.
    SetStdHandle(STD_OUTPUT_HANDLE, m_old);
    CloseHandle(m_file);
}

std::vector<DWORD> children_named(const std::wstring& exe_name) {
    std::vector<DWORD> ids;
    platform::windows::UniqueHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snap)
        return ids;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    for (BOOL ok = Process32FirstW(snap.get(), &entry); ok;
         ok = Process32NextW(snap.get(), &entry)) {
        // The snapshot is taken once, so processes started after it are not seen. Both names are
        // lowercased for a case-insensitive match.
        if (entry.th32ParentProcessID == self && lower(entry.szExeFile) == lower(exe_name))
            ids.push_back(entry.th32ProcessID);
    }
    return ids;
}

int end_children_named(const std::wstring& exe_name) {
    auto ids = children_named(exe_name);
    for (DWORD id : ids) {
        platform::windows::UniqueHandle h(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
        if (h) {
            TerminateProcess(h.get(), 1);
            // Waits up to 10 seconds for each process to exit. The returned count includes
            // children that could not be opened.
            WaitForSingleObject(h.get(), 10000);
        }
    }
    return static_cast<int>(ids.size());
}

} // namespace kiv::test
