/*
 * Tests parsing of process stat lines and of the kernel's TCP socket tables, both on crafted text
 * and on the live state of this process. The stat cases show that a command name in parentheses,
 * which may itself contain spaces or parentheses, is skipped up to the last closing parenthesis
 * before fields are counted. The listener cases decide which table rows count as a loopback
 * listener on a port, then bind a real socket to check the port-free and ownership answers.
 */
#include "platform/linux/listeners.hpp"
#include "platform/linux/process_info.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kiv::platform {
namespace {

TEST(ProcessStat, FieldsCountFromTheLastParenthesis) {
    const std::string tail = " S 4321 1 1 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0 123456789 1000 "
                             "10 18446744073709551615";
    // "(x) S 9 9)" would shift every later field if the first ")" ended the name; "()" checks that
    // an empty name still parses.
    for (std::string comm : {"(sleep)", "(a b)", "(x) S 9 9)", "()"}) {
        auto stat = parse_process_stat("77 " + comm + tail + "\n");
        ASSERT_TRUE(stat) << comm;
        EXPECT_EQ(stat->state, 'S') << comm;
        EXPECT_EQ(stat->parent, 4321) << comm;
        EXPECT_EQ(stat->start_time, 123456789ull) << comm;
    }
    // Rejected inputs: empty text, no parentheses, too few fields, a two-letter state, and a
    // parent that is not a number.
    for (const std::string& bad : std::vector<std::string>{
             "", "77 sleep S 1", "77 (sleep) S 4321 1 1", "77 (sleep) SS 4321" + tail,
             "77 (sleep) S x 1 1 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0 5"})
        EXPECT_FALSE(parse_process_stat(bad)) << bad;
}

TEST(ProcessStat, OfARealProcess) {
    // Reads this process's own stat. start_time must be the same on two reads, and pid 0 has no
    // stat entry, so reading it fails.
    auto self = read_process_stat(getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->parent, getppid());
    EXPECT_GT(self->start_time, 0u);
    EXPECT_EQ(read_process_stat(getpid())->start_time, self->start_time);
    EXPECT_FALSE(read_process_stat(0));
}

TEST(Listeners, OnlyListenersThatAnswerTheLoopbackAddress) {
    const std::string heading =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode\n";
    // Builds one table row from a local address, a state and an inode; the other columns are fixed
    // filler.
    auto row = [](const std::string& local, const std::string& state, const std::string& inode) {
        return "   0: " + local + " 00000000:0000 " + state +
               " 00000000:00000000 00:00000000 00000000     0        0 " + inode +
               " 1 0000000000000000 100 0 0 10 0\n";
    };
    const std::string tcp = heading + row("0100007F:2A38", "0A", "11") + // 127.0.0.1:10808
                            row("00000000:2A38", "0A", "12") +           // every address
                            row("0200007F:2A38", "0A", "13") +           // 127.0.0.2
                            row("0100007F:2A39", "0A", "14") +           // another port
                            row("0100007F:2A38", "01", "15");            // a connection
    EXPECT_EQ(loopback_listener_inodes(tcp, 10808), (std::vector<unsigned long>{11, 12}));
    const std::string tcp6 = heading + row("00000000000000000000000000000000:2A38", "0A", "21") +
                             row("0000000000000000FFFF00000100007F:2A38", "0A", "22") +
                             row("00000000000000000000000001000000:2A38", "0A", "23"); // ::1 only
    EXPECT_EQ(loopback_listener_inodes(tcp6, 10808), (std::vector<unsigned long>{21, 22}));
    EXPECT_TRUE(loopback_listener_inodes(heading, 10808).empty());
    EXPECT_TRUE(loopback_listener_inodes("", 10808).empty());
}

TEST(Listeners, ARealListenerIsSeenAndKnownAsOurs) {
    // The address keeps port 0, so bind picks a free port, which getsockname then reads back.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const auto port = ntohs(addr.sin_port);
    // Bound but not listening: nobody answers there, the port can still be taken.
    EXPECT_FALSE(loopback_listeners_belong_to(getpid(), port));
    ASSERT_EQ(listen(fd, 1), 0);
    // Once the socket listens, the port is taken, and the listener is found among this process's
    // sockets but not its parent's. After close, both answers flip back.
    EXPECT_FALSE(loopback_port_free(port));
    EXPECT_TRUE(loopback_listeners_belong_to(getpid(), port));
    EXPECT_FALSE(loopback_listeners_belong_to(getppid(), port));
    close(fd);
    EXPECT_TRUE(loopback_port_free(port));
    EXPECT_FALSE(loopback_listeners_belong_to(getpid(), port));
}

} // namespace
} // namespace kiv::platform
