#include "bridge/tunnel_record.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process_info.hpp"

namespace kiv::bridge {
namespace {

namespace fs = std::filesystem;

TEST(TunnelRecord, TextReadsBackAndNothingElseDoes) {
    const TunnelChildRecord r{4242, 987654321ull, 17};
    EXPECT_EQ(tunnel_record_text(r), "4242 987654321 17\n");
    auto back = parse_tunnel_record(tunnel_record_text(r));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pid, 4242);
    EXPECT_EQ(back->start_time, 987654321ull);
    EXPECT_EQ(back->owner, 17);
    for (const char* bad :
         {"", "4242 987654321 17", "4242 987654321\n", "4242  987654321 17\n", "-1 5 17\n",
          "0 5 17\n", "4242 5 0\n", "4242 5 17\nmore", "x 5 17\n", "4242 5 17 9\n"})
        EXPECT_FALSE(parse_tunnel_record(bad)) << bad;
}

// A runtime folder of the test's own, and a process of ours to stand for a tunnel child
// left behind: it sleeps until ended.
class LeftBehind : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "kiv-record-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
            _exit(127);
        }
        std::optional<platform::ProcessStat> stat;
        // The start time is set at the fork, so it is readable at once.
        stat = platform::read_process_stat(child);
        ASSERT_TRUE(stat);
        start_time = stat->start_time;
    }
    void TearDown() override {
        if (child > 0 && !reaped) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(root);
    }

    void write_record(const std::string& text,
                      fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
        std::ofstream(tunnel_record_path()) << text;
        fs::permissions(tunnel_record_path(), perms);
    }

    // Whether end_left_behind_tunnel_child() ended the child: its status once it has been
    // ended, or nothing while it still runs.
    std::optional<int> ended_by_signal() {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) != child)
            return std::nullopt;
        reaped = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }

    fs::path root;
    pid_t child = -1;
    bool reaped = false;
    unsigned long long start_time = 0;
};

// Recorded by a browser that has gone (its id is not the child's parent): ended, and the
// record with it. The signal has been delivered once the call returns: it waits for the
// end.
TEST_F(LeftBehind, AnOrphanOfAnEarlierRunIsEnded) {
    const long gone = 1; // not the parent of our child, whatever it is
    write_record(tunnel_record_text({child, start_time, gone}));
    testing::internal::CaptureStderr();
    end_left_behind_tunnel_child();
    auto err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ended_by_signal(), SIGKILL);
    EXPECT_FALSE(fs::exists(fs::symlink_status(tunnel_record_path())));
    EXPECT_EQ(err, "[kiv] ended the tunnel child left behind by an earlier run (pid " +
                       std::to_string(child) + ")\n");
}

TEST_F(LeftBehind, AnythingElseIsLeftRunning) {
    struct Case {
        std::string what;
        std::function<void()> plant;
        bool record_stays;
    };
    const auto record_for = [&](long pid, unsigned long long start, long owner) {
        return tunnel_record_text({pid, start, owner});
    };
    const Case cases[] = {
        // The id has passed to another process since.
        {"another start time", [&] { write_record(record_for(child, start_time + 1, 1)); }, false},
        // Its browser still runs it: another window of ours.
        {"still its browser's", [&] { write_record(record_for(child, start_time, getpid())); },
         true},
        {"a record others could write",
         [&] {
             write_record(record_for(child, start_time, 1),
                          fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write);
         },
         true},
        {"a link to a record",
         [&] {
             std::ofstream(root / "planted") << record_for(child, start_time, 1);
             fs::permissions(root / "planted", fs::perms::owner_read | fs::perms::owner_write);
             fs::create_symlink(root / "planted", tunnel_record_path());
         },
         true},
        {"not a record", [&] { write_record("kiv\n"); }, false},
    };
    for (const auto& c : cases) {
        fs::remove(tunnel_record_path());
        c.plant();
        end_left_behind_tunnel_child();
        EXPECT_EQ(ended_by_signal(), std::nullopt) << c.what;
        EXPECT_EQ(fs::exists(fs::symlink_status(tunnel_record_path())), c.record_stays) << c.what;
    }
}

} // namespace
} // namespace kiv::bridge
