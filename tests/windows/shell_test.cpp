#include "platform/browser_registration.hpp"
#include "platform/open_path.hpp"

#include <windows.h>

#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "platform/windows/text.hpp"
#include "support.hpp"

namespace {

using kiv::platform::windows::narrow;

void set_class_value(const std::wstring& key, const std::wstring& data) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
}

// A file type of our own whose open action is this test program, so the shell's default
// action can be watched without any viewer.
class OpenPath : public testing::Test {
  protected:
    void SetUp() override {
        set_class_value(L".kivtest", L"KivTest.File");
        set_class_value(L"KivTest.File\\shell\\open\\command",
                        L"\"" + kiv::test::self_path().native() + L"\" " +
                            L"--kiv-record-args \"%1\"");
    }
};

TEST_F(OpenPath, OpensThatVeryFileThroughItsAssociation) {
    auto dir = kiv::test::fresh_folder(L"open me");
    // Not "%NAME%" with a variable of that name: Wine's shell expands variables in the
    // item's name, so such a name can't be tested here.
    for (const wchar_t* name : {L"a & b.kivtest", L"100% ^up.kivtest", L"%.kivtest",
                                L"x^&y.kivtest", L"\u0444\u0430\u0439\u043b.kivtest"}) {
        auto file = dir / name;
        auto record = dir / (std::wstring(name) + L".args");
        std::filesystem::remove(record);
        { std::ofstream(file) << "x"; }
        kiv::test::EnvOverride env(L"KIV_ARGS_FILE", record.native());

        auto opened = kiv::platform::open_path(narrow(file.native()));
        ASSERT_TRUE(opened) << opened.error();
        auto text = kiv::test::wait_for_record(record);
        ASSERT_TRUE(text) << narrow(name);
        auto args = kiv::test::split_nul_ended(*text);
        ASSERT_EQ(args.size(), 1u);
        EXPECT_TRUE(std::filesystem::equivalent(
            std::filesystem::path(kiv::platform::windows::widen(args[0])), file))
            << args[0];
    }
}

TEST_F(OpenPath, MissingItemGivesTheSystemError) {
    auto dir = kiv::test::fresh_folder(L"gone");
    auto opened = kiv::platform::open_path(narrow((dir / L"gone.kivtest").native()));
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().ends_with(" (os error 2)")) << opened.error();
    opened = kiv::platform::open_path(narrow((dir / L"no folder" / L"x.kivtest").native()));
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().ends_with(" (os error 3)")) << opened.error();
}

TEST_F(OpenPath, PathWithANulIsRefused) {
    auto opened = kiv::platform::open_path(std::string("C:\\a.kivtest\0.exe", 17));
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().ends_with(" (os error 87)")) << opened.error();
}

TEST(RevealPath, StartsExplorerWithoutWaitingForIt) {
    auto dir = kiv::test::fresh_folder(L"reveal me");
    auto file = dir / L"a file.txt";
    { std::ofstream(file) << "x"; }
    std::optional<std::expected<void, std::string>> shown;
    kiv::platform::reveal_path(narrow(file.native()), [&](auto r) { shown = std::move(r); });
    ASSERT_TRUE(shown) << "answered before it returned";
    ASSERT_TRUE(*shown) << shown->error();
    // Under Wine explorer stays; ending it is ours to do.
    EXPECT_EQ(kiv::test::end_children_named(L"explorer.exe"), 1);
}

// The settings address, taken over by this test program, shows what "start" made of the
// command line: the empty title was consumed as a title and the address came through whole.
TEST(DefaultAppsSettings, CmdStartHandsTheSettingsAddressToItsHandler) {
    set_class_value(L"ms-settings", L"URL:ms-settings");
    set_class_value(L"ms-settings\\shell\\open\\command",
                    L"\"" + kiv::test::self_path().native() + L"\" --kiv-record-args \"%1\"");
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"ms-settings", 0, KEY_SET_VALUE, &h),
              ERROR_SUCCESS);
    RegSetValueExW(h, L"URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""),
                   sizeof(wchar_t));
    RegCloseKey(h);

    auto dir = kiv::test::fresh_folder(L"settings");
    auto record = dir / "args.bin";
    kiv::test::EnvOverride env(L"KIV_ARGS_FILE", record.native());
    auto started = kiv::platform::open_default_apps_settings();
    ASSERT_TRUE(started) << started.error();
    auto text = kiv::test::wait_for_record(record);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"ms-settings");
    ASSERT_TRUE(text);
    EXPECT_EQ(kiv::test::split_nul_ended(*text),
              std::vector<std::string>{"ms-settings:defaultapps"});
}

} // namespace
