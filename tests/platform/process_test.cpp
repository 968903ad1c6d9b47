#include "platform/error.hpp"
#include "platform/process.hpp"

#include <gtest/gtest.h>

#include "main_loop.hpp"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <thread>

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

// Heard where the program's own events are, once; the exit status stays for wait() to take.
TEST(SpawnChild, OnExitIsHeardOnTheMainContextOnce) {
    auto child = spawn_child("/bin/sh", {"-c", "exit 4"});
    ASSERT_TRUE(child) << child.error();
    int heard = 0;
    std::thread::id where;
    (*child)->on_exit([&] {
        ++heard;
        where = std::this_thread::get_id();
    });
    ASSERT_TRUE(test::run_main_until([&] { return heard > 0; }));
    ASSERT_EQ(heard, 1);
    EXPECT_EQ(where, std::this_thread::get_id());
    (*child)->wait();
    EXPECT_EQ((*child)->try_exit_status(), 4);

    // Armed after the child was reaped, it is heard at once; and never twice.
    (*child)->on_exit([&] { ++heard; });
    test::drain_main();
    EXPECT_EQ(heard, 2);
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

// The kernel's parent-death signal follows the thread that forked, not the process: a child
// asked for by a worker thread that ends at once must live on. It exits with its own code
// only when told to through the pipe.
TEST(SpawnChild, OutlivesTheThreadThatAskedForIt) {
    const auto fifo = DesktopSandbox::root() / "go";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::unique_ptr<ChildProcess> child;
    std::thread([&] {
        auto c = spawn_child("/bin/sh", {"-c", "read line < '" + fifo.string() + "'; exit 5"});
        if (c)
            child = std::move(*c);
    }).join();
    ASSERT_TRUE(child);
    std::ofstream(fifo) << "go\n";
    child->wait();
    EXPECT_EQ(child->try_exit_status(), 5);
}

// However the program ends, its child ends with it: here the program is killed outright.
// As the subreaper, the test inherits the orphan and sees how it ended.
TEST(SpawnChild, EndsWhenTheProgramIsKilled) {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const char* argv[] = {KIV_BOUND_CHILD_PARENT, "/bin/sleep", "30", nullptr};
    pid_t program = 0;
    ASSERT_EQ(posix_spawn(&program, argv[0], &actions, nullptr, const_cast<char**>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line.push_back(c);
    close(out[0]);
    const pid_t child = static_cast<pid_t>(std::stol(line));

    kill(program, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << "exited by itself with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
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
