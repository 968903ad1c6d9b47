#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kiv::test {

// A private desktop for one test process: fresh XDG data and config folders, set before
// GLib first reads them; a MIME type application/x-kiv-test for *.kivtest files; and a
// recorder program that is the default handler of that type and of folders and writes
// each argument it is started with, one a line, to record_file().
struct DesktopSandbox {
    static const std::filesystem::path& root();
    static std::filesystem::path data_dir();
    static std::filesystem::path record_file();

    static void clear_records();
    // Waits (running the default main context, so launched children are reaped) until
    // the recorder has written at least n lines, or the time is up; answers what it wrote.
    static std::vector<std::string>
    wait_for_records(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10));
};

// Lines of a text file (empty when it doesn't exist).
std::vector<std::string> read_lines(const std::filesystem::path& file);

// Writes an executable shell script.
void write_script(const std::filesystem::path& file, const std::string& body);

} // namespace kiv::test
