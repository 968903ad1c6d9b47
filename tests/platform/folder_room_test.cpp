#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>

#include "platform/folder_room.hpp"
#include "tests/shell/plugins/minisign_tool.hpp"

namespace {

namespace fs = std::filesystem;
using kiv::platform::folder_room;
using kiv::platform::FolderRoom;

// The answer for folder inside a mount namespace of its own, where prepare has mounted what the
// case needs (as root, which the tests run as); 0 Writable, 1 Full, 2 ReadOnly, 3 an error.
int room_in_namespace(const fs::path& folder, const std::function<bool()>& prepare) {
    pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || !prepare())
            _exit(9);
        auto room = folder_room(folder, 0);
        _exit(!room ? 3 : static_cast<int>(*room));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FolderRoom, AWritableFolderIsMadeAndLeftAsItWas) {
    kiv::test::TempDir dir;
    const fs::path folder = dir.path() / "a" / "b";
    EXPECT_EQ(folder_room(folder, 0), FolderRoom::Writable);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    // More room asked for than any disk has.
    EXPECT_EQ(folder_room(folder, UINT64_MAX), FolderRoom::Full);
}

TEST(FolderRoom, APathThatNamesAFileIsAnError) {
    kiv::test::TempDir dir;
    std::ofstream(dir.path() / "f") << "x";
    auto room = folder_room(dir.path() / "f", 0);
    ASSERT_FALSE(room);
    EXPECT_NE(room.error().find("os error"), std::string::npos) << room.error();
}

TEST(FolderRoom, AFullDiskAndAReadOnlyMount) {
    kiv::test::TempDir dir;
    const fs::path folder = dir.path() / "data";
    fs::create_directories(folder);
    EXPECT_EQ(room_in_namespace(folder,
                                [&] {
                                    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
                                        return false;
                                    std::ofstream fill(folder / "filler", std::ios::binary);
                                    std::string block(4096, 'x');
                                    while (fill.write(block.data(), block.size()))
                                        fill.flush();
                                    return true;
                                }),
              static_cast<int>(FolderRoom::Full));
    // The folder bound over itself, read-only.
    auto read_only = [&] {
        return mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) ==
                   0;
    };
    EXPECT_EQ(room_in_namespace(folder, read_only), static_cast<int>(FolderRoom::ReadOnly));
    // A folder that doesn't exist yet, under a read-only one.
    EXPECT_EQ(room_in_namespace(folder / "new", read_only), static_cast<int>(FolderRoom::ReadOnly));
}

} // namespace
