/*
 * Checks spawn_child and spawn_detached by starting this test program in its helper roles: exit
 * with a code, sleep, start a sleeping child, or record its arguments. A Child gives an id, wait,
 * try_exit_status, terminate and on_exit. Several tests also open the process by id through the
 * Win32 API, so its state is checked apart from the Child object. KIV_ARGS_FILE tells a helper
 * where to write its record, and wait_for_record polls for it.
 */
#include "platform/process.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/windows/text.hpp"
#include "support.hpp"

namespace {

using kiv::platform::spawn_child;
using kiv::test::self_path;

TEST(SpawnChild, ReportsTheExitStatusOnceEnded) {
    // 259 is also the code that GetExitCodeProcess gives for a child still running.
    for (int code : {7, 259}) {
        auto child = spawn_child(self_path(), {kiv::test::kExitWith, std::to_string(code)});
        ASSERT_TRUE(child) << child.error();
        // The id must be set, since other tests open the process by it.
        EXPECT_GT((*child)->id(), 0);
        (*child)->wait();
        EXPECT_EQ((*child)->try_exit_status(), code);
        // Ending what has ended changes nothing and raises nothing.
        (*child)->terminate();
        (*child)->wait();
        EXPECT_EQ((*child)->try_exit_status(), code);
    }
}

// The zero-length wait shows the callback has not fired while the child sleeps. After terminate it
// must fire within 10 s, and terminate leaves exit status 1.
TEST(SpawnChild, OnExitIsHeardOnceTheChildHasEnded) {
    auto child = spawn_child(self_path(), {kiv::test::kSleep});
    ASSERT_TRUE(child) << child.error();
    std::promise<void> ended;
    auto heard = ended.get_future();
    (*child)->on_exit([&] { ended.set_value(); });
    EXPECT_EQ(heard.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    (*child)->terminate();
    ASSERT_EQ(heard.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The watch had a handle of its own: the child's are still there to tell how it ended.
    (*child)->wait();
    EXPECT_EQ((*child)->try_exit_status(), 1);
}

// While the child runs, try_exit_status is nullopt and a handle opened by its id is not signalled.
// After terminate and wait it is.
TEST(SpawnChild, TerminateEndsARunningChild) {
    auto child = spawn_child(self_path(), {kiv::test::kSleep});
    ASSERT_TRUE(child) << child.error();
    EXPECT_EQ((*child)->try_exit_status(), std::nullopt);

    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>((*child)->id()));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    (*child)->terminate();
    (*child)->wait();
    EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(h);
    EXPECT_EQ((*child)->try_exit_status(), 1);
}

// Destroying the Child does not end the process. The test ends it through its own handle so that
// no sleeper is left.
TEST(SpawnChild, DroppingTheChildLeavesItRunning) {
    DWORD id = 0;
    {
        auto child = spawn_child(self_path(), {kiv::test::kSleep});
        ASSERT_TRUE(child) << child.error();
        id = static_cast<DWORD>((*child)->id());
    }
    HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    TerminateProcess(h, 1);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
}

// However the program ends, its child ends with it: here the program is terminated outright.
TEST(SpawnChild, EndsWhenTheProgramIsTerminated) {
    auto dir = kiv::test::fresh_folder(L"bound");
    auto record = dir / "child.txt";
    kiv::test::EnvOverride env(L"KIV_ARGS_FILE", record.native());
    auto program = spawn_child(self_path(), {kiv::test::kParentOfSleeper});
    ASSERT_TRUE(program) << program.error();
    auto text = kiv::test::wait_for_record(record);
    ASSERT_TRUE(text);
    const DWORD child_id = static_cast<DWORD>(std::stoul(*text));
    HANDLE child = OpenProcess(SYNCHRONIZE, FALSE, child_id);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(WaitForSingleObject(child, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    (*program)->terminate();
    (*program)->wait();
    EXPECT_EQ(WaitForSingleObject(child, 30000), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(child);
}

TEST(SpawnChild, MissingProgramGivesTheSystemError) {
    auto dir = kiv::test::fresh_folder(L"missing");
    // Neither the folder nor the program exists, so the system may report file not found (2) or
    // path not found (3).
    auto child = spawn_child(dir / "resources" / "xray.exe", {"run", "-c", "x.json"});
    ASSERT_FALSE(child);
    EXPECT_TRUE(child.error().ends_with(" (os error 2)") ||
                child.error().ends_with(" (os error 3)"))
        << child.error();
}

TEST(SpawnDetached, UnknownProgramGivesFileNotFound) {
    auto started = kiv::platform::spawn_detached("kiv-no-such-program", {});
    ASSERT_FALSE(started);
    EXPECT_TRUE(started.error().ends_with(" (os error 2)")) << started.error();
}

// A bare name is never taken from the working folder.
TEST(SpawnDetached, BareNameIsNotTakenFromTheWorkingFolder) {
    // A copy of this program is planted in the working folder. Starting it by bare name must fail.
    // The working folder is restored before the check, so a failed expectation does not leave it
    // changed.
    auto dir = kiv::test::fresh_folder(L"planted");
    std::filesystem::copy_file(self_path(), dir / "kivplanted.exe");
    wchar_t old[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, old);
    SetCurrentDirectoryW(dir.c_str());
    auto started = kiv::platform::spawn_detached("kivplanted", {kiv::test::kExitWith, "0"});
    SetCurrentDirectoryW(old);
    EXPECT_FALSE(started);
}

// With a full path, the recorder role must get "/select,", a path with blanks, and an empty
// argument unchanged.
TEST(SpawnDetached, StartsWithTheGivenArgumentsAndIsNotWaitedFor) {
    auto dir = kiv::test::fresh_folder(L"detached");
    auto record = dir / "args.bin";
    kiv::test::EnvOverride env(L"KIV_ARGS_FILE", record.native());
    const std::vector<std::string> args = {"/select,", "C:\\a folder\\file name.txt", ""};
    std::vector<std::string> argv = {kiv::test::kRecordArgs};
    argv.insert(argv.end(), args.begin(), args.end());
    auto started =
        kiv::platform::spawn_detached(kiv::platform::windows::narrow(self_path().native()), argv);
    ASSERT_TRUE(started) << started.error();
    auto text = kiv::test::wait_for_record(record);
    ASSERT_TRUE(text);
    EXPECT_EQ(kiv::test::split_nul_ended(*text), args);
}

} // namespace
