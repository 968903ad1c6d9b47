/*
 * Builds the private desktop that DesktopSandbox describes, once per test process. It registers a
 * gtest global environment whose SetUp runs before any test and whose TearDown deletes the whole
 * tree. SetUp sets the XDG variables, compiles a MIME database for the test type and installs a
 * recorder script as the default handler. The static accessors derive every path from the shared
 * root, and wait_for_records polls the record file while dispatching the default main context.
 */
#include "desktop_sandbox.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

namespace kiv::test {

namespace fs = std::filesystem;

namespace {

// Set in SetUp and read by every accessor; it is empty until the environment has run.
fs::path g_root;

class SandboxEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the string's own buffer ends up
        // holding the unique name.
        std::string tmpl = (fs::temp_directory_path() / "kiv-desktop-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        g_root = tmpl;
        const auto data = g_root / "data";
        const auto config = g_root / "config";
        fs::create_directories(data / "applications");
        fs::create_directories(data / "mime" / "packages");
        fs::create_directories(config);
        // Both variables are overwritten before anything reads them, so handler and MIME lookups
        // see only this tree.
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);

        std::ofstream(data / "mime" / "packages" / "kiv-test.xml")
            << R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-kiv-test">
    <comment>Kiv test file</comment>
    <glob pattern="*.kivtest"/>
  </mime-type>
</mime-info>
)";
        const std::string mime_dir = (data / "mime").string();
        // update-mime-database compiles the package XML into lookup files; without that step the
        // *.kivtest glob would be unknown and such files would not map to the test type.
        const char* argv[] = {"update-mime-database", mime_dir.c_str(), nullptr};
        gint status = 0;
        g_autoptr(GError) error = nullptr;
        // Runs the tool synchronously, found through PATH; a spawn failure and a nonzero exit
        // status both fail the setup.
        ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH,
                                 nullptr, nullptr, nullptr, nullptr, &status, &error))
            << error->message;
        ASSERT_EQ(status, 0);

        const auto recorder = g_root / "bin" / "kiv-test-recorder";
        fs::create_directories(recorder.parent_path());
        // The script appends each argument as its own line, so a path containing blanks or shell
        // characters stays a single record.
        write_script(recorder, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                                   DesktopSandbox::record_file().string() + "'");
        // %f passes each selected file as a separate local path. The entry declares both the test
        // type and folders.
        std::ofstream(data / "applications" / "kiv-test-recorder.desktop")
            << "[Desktop Entry]\nType=Application\nName=Kiv test recorder\nExec="
            << recorder.string()
            << " %f\nMimeType=application/x-kiv-test;inode/directory;\nNoDisplay=true\n";
        // Makes the recorder the default for both types, so opening a .kivtest file or a folder
        // starts it.
        std::ofstream(config / "mimeapps.list")
            << "[Default Applications]\napplication/x-kiv-test=kiv-test-recorder.desktop\n"
               "inode/directory=kiv-test-recorder.desktop\n";
    }

    void TearDown() override {
        std::error_code ec;
        fs::remove_all(g_root, ec);
    }
};

[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new SandboxEnvironment);

} // namespace

const fs::path& DesktopSandbox::root() {
    return g_root;
}
fs::path DesktopSandbox::data_dir() {
    return g_root / "data";
}
fs::path DesktopSandbox::record_file() {
    return g_root / "records";
}

void DesktopSandbox::clear_records() {
    std::error_code ec;
    fs::remove(record_file(), ec);
}

// Each round dispatches pending main-context events so exited children are reaped, then rereads
// the whole file. It returns once n lines are there or the deadline has passed, checking about
// every 10 ms. With n of 1 and a 300 ms limit, an empty result means nothing was launched in that
// time.
std::vector<std::string> DesktopSandbox::wait_for_records(std::size_t n,
                                                          std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        auto lines = read_lines(record_file());
        if (lines.size() >= n || std::chrono::steady_clock::now() >= until)
            return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<std::string> read_lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void write_script(const fs::path& file, const std::string& body) {
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    // owner_all sets the mode to read, write and execute for the owner only, replacing the mode
    // the file was created with.
    fs::permissions(file, fs::perms::owner_all);
}

} // namespace kiv::test
