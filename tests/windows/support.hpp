#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kiv::test {

// Helper roles of the test executable, given as its first argument.
inline constexpr const char* kPrintArgs = "--kiv-print-args";   // args to stdout, NUL-ended
inline constexpr const char* kRecordArgs = "--kiv-record-args"; // args to %KIV_ARGS_FILE%
inline constexpr const char* kExitWith = "--kiv-exit";          // exit with the given code
inline constexpr const char* kSleep = "--kiv-sleep";            // sleep until ended
// Starts a sleeping child with spawn_child, records its id in %KIV_ARGS_FILE% and sleeps.
inline constexpr const char* kParentOfSleeper = "--kiv-parent-of-sleeper";
inline constexpr const char* kRegister = "--kiv-register-browser";

// Runs the helper role named on the command line, if any; its exit code.
std::optional<int> run_helper_role();

std::filesystem::path self_path();

// A fresh, empty folder under the user's temporary folder.
std::filesystem::path fresh_folder(const std::wstring& name);

std::string read_file(const std::filesystem::path& path);
std::vector<std::string> split_nul_ended(const std::string& text);

bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(30));

// The text of a file that a helper writes beside and renames into place, once it can be read;
// nothing if it never could within the limit.
std::optional<std::string>
wait_for_record(const std::filesystem::path& path,
                std::chrono::milliseconds limit = std::chrono::seconds(30));

// Sets (or with nothing, removes) an environment variable for the test's lifetime.
class EnvOverride {
  public:
    EnvOverride(const wchar_t* name, const std::optional<std::wstring>& value);
    ~EnvOverride();
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

  private:
    std::wstring m_name;
    std::optional<std::wstring> m_old;
};

// Points our standard output at a file for the test's lifetime, so that children that
// inherit it write there.
class StdoutToFile {
  public:
    explicit StdoutToFile(const std::filesystem::path& file);
    ~StdoutToFile();
    StdoutToFile(const StdoutToFile&) = delete;
    StdoutToFile& operator=(const StdoutToFile&) = delete;

  private:
    HANDLE m_old;
    HANDLE m_file;
};

// Process ids of our direct children whose image name is exe_name (case-insensitive).
std::vector<DWORD> children_named(const std::wstring& exe_name);

// Ends our direct children with that image name; how many there were.
int end_children_named(const std::wstring& exe_name);

} // namespace kiv::test
