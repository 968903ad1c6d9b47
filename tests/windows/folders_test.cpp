/*
 * Checks where the program finds its folders. vpn_profile_dir is derived from LOCALAPPDATA, which
 * EnvOverride sets or unsets for each test's scope. Also checked are the executable's own path and
 * the temporary and download folders. Outside the namespace, folder_room is checked: it makes a
 * folder and reports whether it has room.
 */
#include "platform/folder_room.hpp"
#include "platform/folders.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include "bridge/tunnel.hpp"
#include "support.hpp"

namespace {

using kiv::bridge::vpn_profile_dir;
using kiv::test::EnvOverride;

// Whether unset or set to an empty value, LOCALAPPDATA yields nullopt.
TEST(VpnProfileDir, NothingWithoutLocalAppData) {
    EnvOverride unset(L"LOCALAPPDATA", std::nullopt);
    EXPECT_EQ(vpn_profile_dir(), std::nullopt);
    EnvOverride empty(L"LOCALAPPDATA", L"");
    EXPECT_EQ(vpn_profile_dir(), std::nullopt);
}

TEST(VpnProfileDir, NothingWhenTheValueIsNotText) {
    // An unpaired surrogate: Windows allows it in the environment, Unicode doesn't.
    EnvOverride bad(L"LOCALAPPDATA", std::wstring(L"C:\\Users\\x\xD800y"));
    EXPECT_EQ(vpn_profile_dir(), std::nullopt);
}

// Kiv\vpn-profile is appended after a backslash, added only when the value does not already end in
// '\' or '/'. A trailing '/' is kept as it stands.
TEST(VpnProfileDir, JoinsKivAndVpnProfileWithOneSeparator) {
    const struct {
        std::wstring value;
        std::wstring expected;
    } cases[] = {
        {L"C:\\Users\\\x0418\x0432\x0430\x043d\\AppData\\Local",
         L"C:\\Users\\\x0418\x0432\x0430\x043d\\AppData\\Local\\Kiv\\vpn-profile"},
        {L"C:\\Users\\u\\AppData\\Local\\", L"C:\\Users\\u\\AppData\\Local\\Kiv\\vpn-profile"},
        {L"C:\\Users\\u\\AppData\\Local/", L"C:\\Users\\u\\AppData\\Local/Kiv\\vpn-profile"},
        {L"D:\\", L"D:\\Kiv\\vpn-profile"},
        {L"\\\\server\\share\\data", L"\\\\server\\share\\data\\Kiv\\vpn-profile"},
    };
    for (const auto& c : cases) {
        EnvOverride set(L"LOCALAPPDATA", c.value);
        auto dir = vpn_profile_dir();
        ASSERT_TRUE(dir);
        EXPECT_EQ(dir->native(), c.expected);
    }
}

// The expected file name is that of this test binary.
TEST(Folders, ExecutablePathIsThisProgram) {
    auto exe = kiv::platform::executable_path();
    ASSERT_TRUE(exe) << exe.error();
    EXPECT_TRUE(exe->is_absolute());
    EXPECT_EQ(exe->filename(), "kiv_windows_platform_tests.exe");
    EXPECT_TRUE(std::filesystem::is_regular_file(*exe));
}

TEST(Folders, TempAndDownloadFoldersAreAbsolute) {
    auto temp = kiv::platform::user_temp_dir();
    EXPECT_TRUE(temp.is_absolute()) << temp.string();
    EXPECT_TRUE(std::filesystem::is_directory(temp));
    EXPECT_TRUE(kiv::platform::download_dir().is_absolute());
}

} // namespace

// Missing parents a and b are created, and the probe leaves nothing behind. Asking for UINT64_MAX
// of room gives Full.
TEST(FolderRoom, AWritableFolderIsMadeAndLeftEmpty) {
    const auto folder = kiv::test::fresh_folder(L"kiv-room") / L"a" / L"b";
    EXPECT_EQ(kiv::platform::folder_room(folder, 0), kiv::platform::FolderRoom::Writable);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(kiv::platform::folder_room(folder, UINT64_MAX), kiv::platform::FolderRoom::Full);
}
