/*
 * Checks the Linux desktop entry that registers the program as a web browser, and the opening of
 * the desktop's default-applications settings. Each case works under DesktopSandbox folders:
 * scripts made with write_script print the arguments they were started with into a record file,
 * and the tests poll that file because launches finish in their own time. Entries are judged
 * twice, by desktop-file-validate and by launching them through GLib's GDesktopAppInfo, so the
 * Exec key's quoting must satisfy both. ScopedEnv changes one environment variable for a scope, so
 * PATH and XDG_CURRENT_DESKTOP decide what the settings call finds.
 */
#include "platform/browser_registration.hpp"
#include "platform/folders.hpp"
#include "platform/linux/desktop_entry.hpp"
#include "platform/linux/registration.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "desktop_sandbox.hpp"

namespace kiv::platform {
namespace {

namespace fs = std::filesystem;
using test::DesktopSandbox;
using test::read_lines;
using test::write_script;

// Whole file as bytes; a file that can't be opened gives an empty string, because the iterator
// range is then empty.
std::string file_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Result of desktop-file-validate: its wait status, then its standard output followed by its
// standard error, so a message on either stream can be searched.
struct Validation {
    int status;
    std::string output;
};

Validation validate(const fs::path& entry) {
    const std::string path = entry.string();
    const char* argv[] = {"desktop-file-validate", path.c_str(), nullptr};
    g_autofree char* out = nullptr;
    g_autofree char* err = nullptr;
    gint status = -1;
    g_autoptr(GError) error = nullptr;
    // G_SPAWN_SEARCH_PATH finds the tool on PATH; if it can't be started at all, status -1 and
    // GLib's message come back instead, so the case fails with the reason shown.
    if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                      nullptr, &out, &err, &status, &error))
        return {-1, error->message};
    // Either captured stream may be null; it counts as empty.
    return {status, std::string(out ? out : "") + (err ? err : "")};
}

// Folders a program may be installed in, each with characters that the Exec key has to
// quote or escape.
const char* const kInstallFolders[] = {
    "Kiv Browser",
    "it's \"quoted\"",
    "$HOME `uname` back\\slash",
    "& ; | < > ~ * ? # ( )",
};

// Each folder gets its own script, record file and applications folder, chosen by index, so no
// case can pass on files left by an earlier one.
TEST(RegisterBrowser, EntryValidatesAndStartsTheVeryProgram) {
    for (std::size_t i = 0; i < std::size(kInstallFolders); ++i) {
        const char* folder = kInstallFolders[i];
        const auto dir = DesktopSandbox::root() / "install" / folder;
        fs::create_directories(dir);
        const auto exe = dir / "kiv";
        const auto record = DesktopSandbox::root() / ("started-with-" + std::to_string(i));
        // The script writes $0 first, the path it was run by, so the first recorded line shows
        // which program the launcher actually started.
        write_script(exe, "printf '%s\\n' \"$0\" \"$@\" > '" + record.string() + "'");
        const auto apps = DesktopSandbox::root() / "apps" / std::to_string(i);

        auto entry = linux_desktop::write_browser_entry(exe, apps);
        ASSERT_TRUE(entry) << entry.error();
        EXPECT_EQ(*entry, apps / "com.kiv.browser.desktop");

        auto v = validate(*entry);
        EXPECT_EQ(v.status, 0) << folder << ": " << v.output;
        // The text is checked as well as the status, so a reported error fails the case even when
        // the tool exits with 0.
        EXPECT_EQ(v.output.find("error"), std::string::npos) << folder << ": " << v.output;

        // A launcher reading the entry starts this program with the address as one item.
        g_autoptr(GDesktopAppInfo) info = g_desktop_app_info_new_from_filename(entry->c_str());
        ASSERT_NE(info, nullptr) << folder;
        // The blank, the & and the %25 must all arrive unchanged and as one argument: split at the
        // blank or decoded to %, it would not match the expected line.
        const char* address = "https://127.0.0.1:8080/a b?q=1&r=%25";
        // A one-item list built in place: data is the address, next and prev are null.
        GList uris{const_cast<char*>(address), nullptr, nullptr};
        g_autoptr(GError) error = nullptr;
        ASSERT_TRUE(g_app_info_launch_uris(G_APP_INFO(info), &uris, nullptr, &error))
            << error->message;
        std::vector<std::string> got;
        // Up to 500 rounds of 10 ms, about five seconds: each round dispatches whatever is pending
        // on the default main context without blocking, then re-reads the record until it holds
        // both lines.
        for (int i = 0; i < 500 && got.size() < 2; ++i) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            g_usleep(10000);
            got = read_lines(record);
        }
        EXPECT_EQ(got, (std::vector<std::string>{exe.string(), address})) << folder;
    }
}

// Writing for the same path twice must give byte-identical text; writing for another path must
// replace the file with exactly the entry built for the new path.
TEST(RegisterBrowser, RunningAgainGivesTheSameFileAndAMovedProgramIsRewritten) {
    const auto apps = DesktopSandbox::root() / "again";
    auto first = linux_desktop::write_browser_entry("/opt/Kiv Browser/kiv", apps);
    ASSERT_TRUE(first) << first.error();
    const auto text = file_text(*first);
    auto second = linux_desktop::write_browser_entry("/opt/Kiv Browser/kiv", apps);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(file_text(*second), text);

    auto moved = linux_desktop::write_browser_entry("/home/u/kiv/kiv", apps);
    ASSERT_TRUE(moved);
    EXPECT_EQ(file_text(*moved), linux_desktop::browser_desktop_entry("/home/u/kiv/kiv"));

    // Only these two names may be in the folder, so the writes leave no temporary or extra file
    // beside the entry.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(apps))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The entry and the desktop database's cache, which now knows the entry.
    EXPECT_EQ(names, (std::vector<std::string>{"com.kiv.browser.desktop", "mimeinfo.cache"}));
    EXPECT_NE(
        file_text(apps / "mimeinfo.cache").find("x-scheme-handler/https=com.kiv.browser.desktop"),
        std::string::npos);
}

// register_browser names the path of this running test binary and writes into the sandbox's user
// data folder under applications.
TEST(RegisterBrowser, RegistersTheRunningExecutableInTheUsersApplications) {
    ASSERT_TRUE(register_browser());
    auto exe = executable_path();
    ASSERT_TRUE(exe);
    EXPECT_EQ(file_text(DesktopSandbox::data_dir() / "applications" / "com.kiv.browser.desktop"),
              linux_desktop::browser_desktop_entry(exe->string()));
}

TEST(RegisterBrowser, PathThatAnEntryCantNameIsRefusedAndNothingWritten) {
    struct Case {
        std::string exe;
        std::string error;
    };
    // Each case pairs a path with a piece of its expected error: the \xff byte makes the first
    // path invalid UTF-8, and the last case expects the error to quote the path itself.
    const Case cases[] = {
        {"/opt/k\xff"
         "v/kiv",
         "not valid UTF-8"},
        // The standard's %% is valid (desktop-file-validate takes it), but GLib looks for
        // the program before it undoes it, so no launcher built on GLib would start it.
        {"/opt/100%/kiv", "holds a \"%\""},
        {"/opt/%u/kiv", "/opt/%u/kiv"},
    };
    // A fresh applications folder per case keeps the absence check from seeing another case's
    // file.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto apps = DesktopSandbox::root() / "refused" / std::to_string(i);
        auto r = linux_desktop::write_browser_entry(cases[i].exe, apps);
        ASSERT_FALSE(r) << cases[i].exe;
        EXPECT_NE(r.error().find(cases[i].error), std::string::npos) << r.error();
        EXPECT_FALSE(fs::exists(apps / "com.kiv.browser.desktop")) << cases[i].exe;
    }
}

// entry_program gives <prefix>/bin/kiv only when the executable is <prefix>/lib/kiv/kiv and that
// bin/kiv is a link resolving to it; each path in keep breaks one of these conditions.
TEST(RegisterBrowser, AnInstalledCopyIsNamedByItsCommand) {
    // <prefix>/lib/kiv/kiv with <prefix>/bin/kiv linked to it, as the install lays it out.
    const auto prefix = DesktopSandbox::root() / "prefix with blanks";
    const auto exe = prefix / "lib" / "kiv" / "kiv";
    fs::create_directories(exe.parent_path());
    fs::create_directories(prefix / "bin");
    write_script(exe, "exit 0");
    fs::create_symlink("../lib/kiv/kiv", prefix / "bin" / "kiv");
    EXPECT_EQ(linux_desktop::entry_program(exe), prefix / "bin" / "kiv");

    // Anything else keeps the executable's own path.
    const auto other = DesktopSandbox::root() / "other prefix";
    const auto copied = other / "lib" / "kiv" / "kiv";
    fs::create_directories(copied.parent_path());
    fs::create_directories(other / "bin");
    write_script(copied, "exit 0");
    write_script(other / "bin" / "kiv", "exit 0"); // a program of its own, not a link to ours
    const auto elsewhere = DesktopSandbox::root() / "elsewhere";
    fs::create_directories(elsewhere / "lib" / "kiv");
    write_script(elsewhere / "lib" / "kiv" / "kiv", "exit 0");
    fs::create_directories(elsewhere / "bin");
    // This link resolves to the first prefix's executable, not to elsewhere's own lib copy.
    fs::create_symlink(exe, elsewhere / "bin" / "kiv"); // a link, but to another copy
    // Kept as they are: a copy whose bin/kiv is a separate script, a copy whose bin/kiv links
    // elsewhere, a path not under lib/kiv, and kiv-e2e beside the linked kiv, differing only by
    // name.
    const fs::path keep[] = {copied, elsewhere / "lib" / "kiv" / "kiv",
                             DesktopSandbox::root() / "build" / "kiv",
                             prefix / "lib" / "kiv" / "kiv-e2e"};
    for (const auto& p : keep)
        EXPECT_EQ(linux_desktop::entry_program(p), p);
}

// Sets, or with a null value unsets, one environment variable, and on destruction restores the
// earlier value or unsets it if there was none. Only the name pointer is kept, so it must outlive
// the object; copying is deleted so the restore runs once.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// PATH holds only the recording script's folder, so it is the only gnome-control-center that can
// be found, and the GNOME item of the colon-separated desktop list selects it; the call must pass
// default-apps as its single argument.
TEST(OpenDefaultAppsSettings, StartsTheRunningDesktopsSettingsWithAnArgumentVector) {
    const auto bin = DesktopSandbox::root() / "settings-bin";
    fs::create_directories(bin);
    const auto record = bin / "record";
    write_script(bin / "gnome-control-center", "printf '%s\\n' \"$@\" > '" + record.string() + "'");
    ScopedEnv path("PATH", bin.c_str());
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");

    ASSERT_TRUE(open_default_apps_settings());
    std::vector<std::string> got;
    for (int i = 0; i < 500 && got.empty(); ++i) {
        g_usleep(10000);
        got = read_lines(record);
    }
    EXPECT_EQ(got, std::vector<std::string>{"default-apps"});
}

// With nothing on PATH, both a named desktop and an unset variable must fail; each inner scope
// restores XDG_CURRENT_DESKTOP before the next, and PATH is restored after both.
TEST(OpenDefaultAppsSettings, NoProgramForTheDesktopIsAClearError) {
    const auto empty = DesktopSandbox::root() / "empty-bin";
    fs::create_directories(empty);
    ScopedEnv path("PATH", empty.c_str());
    {
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", "XFCE");
        auto r = open_default_apps_settings();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "no default-applications settings program found for the desktop "
                             "\"XFCE\"");
    }
    {
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", nullptr);
        auto r = open_default_apps_settings();
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find("XDG_CURRENT_DESKTOP is not set"), std::string::npos);
    }
}

} // namespace
} // namespace kiv::platform
