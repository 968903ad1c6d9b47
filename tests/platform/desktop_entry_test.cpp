/*
 * Tests the text builders behind desktop integration: quoting a program path for an Exec line, the
 * full desktop entry that offers the program for web addresses, and the settings programs tried
 * for changing default applications on a given desktop. None of them touch the file system, so
 * each case compares strings or vectors directly.
 */
#include "platform/linux/desktop_entry.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace kiv::platform::linux_desktop {
namespace {

TEST(DesktopExecArgument, QuotesAndEscapesInBothLayers) {
    struct Case {
        const char* arg;
        const char* value;
    };
    // Quote-level escapes first (\" \` \$ \\ and %%), then the key file's string escapes,
    // which double every backslash: a literal backslash ends up as four.
    const Case cases[] = {
        {"/usr/bin/kiv", R"("/usr/bin/kiv")"},
        {"/opt/Kiv Browser/kiv", R"("/opt/Kiv Browser/kiv")"},
        {R"(/a"b)", R"("/a\\"b")"},
        {"/a`b$c", R"("/a\\`b\\$c")"},
        {R"(/a\b)", R"("/a\\\\b")"},
        {"/100%/kiv", R"("/100%%/kiv")"},
        {"/it's & ; | < > ~ * ? # ( )", R"x("/it's & ; | < > ~ * ? # ( )")x"},
        {"/a\nb\tc", R"("/a\nb\tc")"},
    };
    // In the backslash case, one input backslash becomes two at the quote level and four after the
    // key file escape. A real newline and tab become the escapes \n and \t, and shell
    // metacharacters pass through unchanged inside the quotes.
    for (const auto& c : cases)
        EXPECT_EQ(desktop_exec_argument(c.arg), c.value) << c.arg;
}

// Each expected line is searched with a newline on both sides, so it must be a whole line and not
// part of a longer one. The path containing a space is quoted and followed by the %u field code.
TEST(BrowserDesktopEntry, OffersTheProgramAsABrowserForWebAddresses) {
    const std::string text = browser_desktop_entry("/opt/Kiv Browser/kiv");
    std::istringstream in(text);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "[Desktop Entry]");
    for (const char* line : {
             "Type=Application",
             "Name=Kiv",
             "Comment=Kiv — тихий браузер, построенный вокруг фокуса",
             "Exec=\"/opt/Kiv Browser/kiv\" %u",
             "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;",
         })
        EXPECT_NE(text.find(std::string("\n") + line + "\n"), std::string::npos) << line;
    EXPECT_EQ(text.back(), '\n');
}

// The argument is a colon-separated desktop list; the cases show a match on any element, names
// matched regardless of case, and no match for a longer name such as GNOMEX.
TEST(DefaultAppsSettings, ProgramsOfTheRunningDesktop) {
    using Commands = std::vector<std::vector<std::string>>;
    const Commands gnome = {{"gnome-control-center", "default-apps"}};
    EXPECT_EQ(default_apps_settings_commands("GNOME"), gnome);
    EXPECT_EQ(default_apps_settings_commands("ubuntu:GNOME"), gnome);
    EXPECT_EQ(default_apps_settings_commands("Budgie:GNOME"), gnome);

    auto kde = default_apps_settings_commands("KDE");
    ASSERT_FALSE(kde.empty());
    EXPECT_EQ(kde.front(), (std::vector<std::string>{"systemsettings", "kcm_componentchooser"}));
    EXPECT_EQ(default_apps_settings_commands("kde"), kde);

    EXPECT_EQ(default_apps_settings_commands("XFCE").front(),
              std::vector<std::string>{"xfce4-mime-settings"});
    EXPECT_EQ(default_apps_settings_commands("X-Cinnamon").front(),
              (std::vector<std::string>{"cinnamon-settings", "default"}));

    // The most specific desktop first; a program named twice is tried once.
    auto both = default_apps_settings_commands("XFCE:GNOME:GNOME");
    // The XFCE entries come first and the single GNOME command comes last, only once even though
    // GNOME is listed twice.
    ASSERT_EQ(both.size(), 3u);
    EXPECT_EQ(both.front(), std::vector<std::string>{"xfce4-mime-settings"});
    EXPECT_EQ(both.back(), gnome.front());

    for (const char* none : {"", "i3", "sway", ":", "GNOMEX"})
        EXPECT_TRUE(default_apps_settings_commands(none).empty()) << none;
}

} // namespace
} // namespace kiv::platform::linux_desktop
