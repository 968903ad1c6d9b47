#include "platform/error.hpp"
#include "platform/process.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "desktop_sandbox.hpp"

namespace kiv::platform {
namespace {

namespace fs = std::filesystem;
using test::DesktopSandbox;
using test::read_lines;

TEST(DisplayText, SystemMessageAndCode) {
    EXPECT_EQ(display_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(display_text(EACCES), "Permission denied (os error 13)");
}

TEST(SpawnChild, PassesEachArgumentAsItStandsAndReportsTheExit) {
    const auto record = DesktopSandbox::root() / "args";
    const std::vector<std::string> args = {"a b", "\"q\" 'r'", "$HOME", "", "*", "x\ny"};
    std::vector<std::string> argv = {
        "-c", "for a; do printf '[%s]\\n' \"$a\"; done > '" + record.string() + "'; exit 7", "sh"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto child = spawn_child("/bin/sh", argv);
    ASSERT_TRUE(child) << child.error();
    (*child)->wait();
    EXPECT_EQ((*child)->try_exit_status(), 7);
    EXPECT_EQ(read_lines(record), (std::vector<std::string>{"[a b]", "[\"q\" 'r']", "[$HOME]", "[]",
                                                            "[*]", "[x", "y]"}));
}

TEST(SpawnChild, TerminateEndsARunningChild) {
    auto child = spawn_child("/bin/sleep", {"60"});
    ASSERT_TRUE(child) << child.error();
    auto& c = **child;
    EXPECT_GT(c.id(), 0);
    EXPECT_EQ(c.try_exit_status(), std::nullopt);
    c.terminate();
    c.wait();
    EXPECT_EQ(c.try_exit_status(), 128 + SIGKILL);
    // Once ended, both are no-ops and nothing else is signalled.
    c.terminate();
    c.wait();
    EXPECT_EQ(c.try_exit_status(), 128 + SIGKILL);
}

TEST(SpawnChild, MissingProgramIsTheSystemError) {
    auto child = spawn_child(DesktopSandbox::root() / "no such program", {});
    ASSERT_FALSE(child);
    EXPECT_EQ(child.error(), "No such file or directory (os error 2)");
}

TEST(SpawnChild, KeepsOurDescriptorsToItself) {
    int fd = fcntl(STDERR_FILENO, F_DUPFD, 100); // inheritable on purpose
    ASSERT_GE(fd, 100);
    auto child = spawn_child("/bin/sh", {"-c", "test -e /proc/self/fd/" + std::to_string(fd)});
    close(fd);
    ASSERT_TRUE(child);
    (*child)->wait();
    EXPECT_EQ((*child)->try_exit_status(), 1);
}

TEST(SpawnDetached, LeavesNoZombieBehind) {
    const auto record = DesktopSandbox::root() / "detached-pid";
    ASSERT_TRUE(spawn_detached("sh", {"-c", "echo $$ > '" + record.string() + "'"}));
    std::vector<std::string> lines;
    for (int i = 0; i < 500 && lines.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lines = read_lines(record);
    }
    ASSERT_EQ(lines.size(), 1u);
    const auto proc = fs::path("/proc") / lines[0];
    for (int i = 0; i < 500 && fs::exists(proc); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(fs::exists(proc)) << "still listed (a zombie?)";
}

TEST(SpawnDetached, MissingProgramIsTheSystemError) {
    auto r = spawn_detached("kiv-no-such-program", {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

} // namespace
} // namespace kiv::platform
