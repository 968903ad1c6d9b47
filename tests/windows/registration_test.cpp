/*
 * Checks register_browser under HKEY_CURRENT_USER: the KivHTML file type, the StartMenuInternet
 * client with its capabilities, and the RegisteredApplications entry. Each must be written as a
 * REG_SZ value naming this executable. The fixture deletes those keys before and after each test.
 * Further tests check that a second run writes the same values, that values written by others
 * survive, that a moved copy rewrites the paths, and that the first failure stops the run while
 * keeping earlier writes.
 */
#include "platform/browser_registration.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "platform/windows/text.hpp"
#include "support.hpp"

namespace {

using kiv::platform::register_browser;
using kiv::platform::windows::narrow;

// Written with escapes, so the check doesn't share the source encoding of the code it checks.
const std::wstring kDescription =
    L"Kiv \u2014 \u0442\u0438\u0445\u0438\u0439 \u0431\u0440\u0430\u0443\u0437\u0435\u0440, "
    L"\u043f\u043e\u0441\u0442\u0440\u043e\u0435\u043d\u043d\u044b\u0439 "
    L"\u0432\u043e\u043a\u0440\u0443\u0433 \u0444\u043e\u043a\u0443\u0441\u0430";

// One value register_browser must leave behind.
struct Expected {
    std::wstring key;
    std::wstring name; // empty: the unnamed value
    std::wstring data;
};

// The order of this list is the order of the writes: the failure test takes the first four entries
// as done and the rest as not. The icon is the executable with index 0. The file type's command
// passes "%1", and the client's command passes nothing.
std::vector<Expected> registration_for(const std::wstring& exe) {
    const std::wstring app = L"Software\\Clients\\StartMenuInternet\\Kiv";
    const std::wstring icon = exe + L",0";
    return {
        {L"Software\\Classes\\KivHTML", L"", L"Kiv HTML Document"},
        {L"Software\\Classes\\KivHTML\\DefaultIcon", L"", icon},
        {L"Software\\Classes\\KivHTML\\shell\\open\\command", L"", L"\"" + exe + L"\" \"%1\""},
        {app, L"", L"Kiv"},
        {app + L"\\DefaultIcon", L"", icon},
        {app + L"\\shell\\open\\command", L"", L"\"" + exe + L"\""},
        {app + L"\\Capabilities", L"ApplicationName", L"Kiv"},
        {app + L"\\Capabilities", L"ApplicationDescription", kDescription},
        {app + L"\\Capabilities", L"ApplicationIcon", icon},
        {app + L"\\Capabilities\\URLAssociations", L"http", L"KivHTML"},
        {app + L"\\Capabilities\\URLAssociations", L"https", L"KivHTML"},
        {app + L"\\Capabilities\\FileAssociations", L".htm", L"KivHTML"},
        {app + L"\\Capabilities\\FileAssociations", L".html", L"KivHTML"},
        {L"Software\\RegisteredApplications", L"Kiv", app + L"\\Capabilities"},
    };
}

// Raw result of a registry read, before any check of type or contents.
struct Stored {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

// The value as the registry holds it: type and raw bytes. Nothing when it is absent.
std::optional<Stored> stored_value(const std::wstring& key, const std::wstring& name) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return std::nullopt;
    Stored s;
    DWORD size = 0;
    // An empty name selects the unnamed value, which the API takes as nullptr.
    const wchar_t* value_name = name.empty() ? nullptr : name.c_str();
    // The first query, without a buffer, only gets the size. The second fills a buffer of that
    // size. A missing value fails here and gives nullopt.
    LSTATUS status = RegQueryValueExW(h, value_name, nullptr, &s.type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        s.bytes.resize(size);
        status = RegQueryValueExW(h, value_name, nullptr, &s.type, s.bytes.data(), &size);
    }
    RegCloseKey(h);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return s;
}

// The bytes must match exactly, so a different type, a different encoding or a missing terminating
// NUL all fail.
void expect_registration(const std::wstring& exe) {
    for (const auto& e : registration_for(exe)) {
        const std::string where = narrow(e.key + L" : " + e.name);
        auto s = stored_value(e.key, e.name);
        ASSERT_TRUE(s) << where;
        EXPECT_EQ(s->type, static_cast<DWORD>(REG_SZ)) << where;
        // UTF-16 with the terminating NUL inside the stored size.
        std::vector<BYTE> want(reinterpret_cast<const BYTE*>(e.data.c_str()),
                               reinterpret_cast<const BYTE*>(e.data.c_str() + e.data.size() + 1));
        EXPECT_EQ(s->bytes, want) << where;
    }
}

// A key made volatile would be gone after the next restart; only a non-volatile key takes
// a non-volatile child.
void expect_non_volatile(const std::wstring& key) {
    // Creating a non-volatile child fails under a volatile key (os error 1021 in the failure
    // test). The probe is deleted again afterwards.
    HKEY h = nullptr;
    std::wstring probe = key + L"\\kiv-probe";
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, probe.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS)
        << narrow(key);
    RegCloseKey(h);
    RegDeleteKeyW(HKEY_CURRENT_USER, probe.c_str());
}

// options lets a test plant a volatile key. The size counts the terminating NUL.
void set_value(const std::wstring& key, const wchar_t* name, const std::wstring& data,
               DWORD options = REG_OPTION_NON_VOLATILE) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, options, KEY_ALL_ACCESS,
                              nullptr, &h, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
}

// Only Kiv's own trees and its one value in RegisteredApplications are removed. Results are
// ignored because any of them may be absent.
void remove_registration() {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\KivHTML");
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Clients\\StartMenuInternet\\Kiv");
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\RegisteredApplications", 0, KEY_SET_VALUE,
                      &h) == ERROR_SUCCESS) {
        RegDeleteValueW(h, L"Kiv");
        RegCloseKey(h);
    }
}

class RegisterBrowser : public testing::Test {
  protected:
    void SetUp() override { remove_registration(); }
    void TearDown() override { remove_registration(); }
};

TEST_F(RegisterBrowser, WritesTheFourteenValuesAndTheSameAgain) {
    const std::wstring exe = kiv::test::self_path().native();
    // The second run writes over existing values and must leave the same fourteen values.
    for (int run = 0; run < 2; ++run) {
        auto done = register_browser();
        ASSERT_TRUE(done) << done.error();
        expect_registration(exe);
    }
    for (const auto& e : registration_for(exe))
        expect_non_volatile(e.key);
}

// Values written by others in the same keys must survive. The fixture cleans only Kiv's keys, so
// "Other Browser" is deleted here.
TEST_F(RegisterBrowser, LeavesWhatOthersWroteAlone) {
    set_value(L"Software\\RegisteredApplications", L"Other Browser", L"Software\\Other");
    set_value(L"Software\\Classes\\KivHTML", L"Extra", L"theirs");
    set_value(L"Software\\Clients\\StartMenuInternet\\Kiv\\Capabilities\\URLAssociations", L"ftp",
              L"OtherFTP");
    ASSERT_TRUE(register_browser());
    expect_registration(kiv::test::self_path().native());
    EXPECT_TRUE(stored_value(L"Software\\RegisteredApplications", L"Other Browser"));
    EXPECT_TRUE(stored_value(L"Software\\Classes\\KivHTML", L"Extra"));
    EXPECT_TRUE(stored_value(
        L"Software\\Clients\\StartMenuInternet\\Kiv\\Capabilities\\URLAssociations", L"ftp"));
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\RegisteredApplications", L"Other Browser");
}

// The program moved: a copy elsewhere registers itself, and every path now names the copy.
TEST_F(RegisterBrowser, RunFromAMovedCopyRewritesThePaths) {
    ASSERT_TRUE(register_browser());
    // The folder and file names hold blanks and non-ASCII letters, so the paths are written and
    // quoted correctly.
    auto dir = kiv::test::fresh_folder(L"\u041a\u0438\u0432 moved");
    auto copy = dir / L"kiv moved.exe";
    std::filesystem::copy_file(kiv::test::self_path(), copy);

    // The kRegister role runs register_browser inside the copy, so executable_path names the copy.
    auto child = kiv::platform::spawn_child(copy, {kiv::test::kRegister});
    ASSERT_TRUE(child) << child.error();
    (*child)->wait();
    ASSERT_EQ((*child)->try_exit_status(), 0);
    expect_registration(copy.native());
}

TEST_F(RegisterBrowser, FirstFailureEndsItAndEarlierWritesStay) {
    // Below a volatile key no non-volatile key can be made: step 5 fails, 1 to 4 are done.
    set_value(L"Software\\Clients\\StartMenuInternet\\Kiv", nullptr, L"old", REG_OPTION_VOLATILE);
    auto done = register_browser();
    ASSERT_FALSE(done);
    EXPECT_TRUE(done.error().ends_with(" (os error 1021)")) << done.error();

    auto all = registration_for(kiv::test::self_path().native());
    // Entries 0 to 3 must be present and all later ones absent.
    for (std::size_t i = 0; i < all.size(); ++i) {
        auto s = stored_value(all[i].key, all[i].name);
        if (i < 4)
            EXPECT_TRUE(s) << narrow(all[i].key);
        else
            EXPECT_FALSE(s) << narrow(all[i].key + L" : " + all[i].name);
    }
    // The volatile key's "old" value was overwritten by step 4.
    auto step4 = stored_value(all[3].key, L"");
    ASSERT_TRUE(step4);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(step4->bytes.data())), L"Kiv");

    // Once the obstacle is gone the next run completes.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Clients\\StartMenuInternet\\Kiv");
    ASSERT_TRUE(register_browser());
    expect_registration(kiv::test::self_path().native());
}

} // namespace
