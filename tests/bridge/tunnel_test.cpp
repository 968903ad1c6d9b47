/*
 * Drives the real tunnel start and stop against temporary installs: each test builds a tree with
 * the executable at a/b/kiv, points XDG_RUNTIME_DIR and KIV_FAKE_XRAY_LOG into it, places a
 * program at one of the two resources/xray spots, and calls run_vpn_start or the vpn_start and
 * vpn_stop commands. The program copied from KIV_FAKE_XRAY serves SOCKS5 and logs one JSON line
 * per start, which starts() reads back to learn the program, id, configuration and pid used. The
 * tunnel slot and ended callback are process-wide, so TearDown clears the callback and stops any
 * child before the environment is restored and the tree removed.
 */
#include "bridge/system_commands.hpp"
#include "bridge/tunnel.hpp"
#include "bridge/tunnel_config.hpp"
#include "bridge/tunnel_record.hpp"
#include "bridge/tunnel_start.hpp"
#include "shell/args.hpp"

#include <gtest/gtest.h>

#include "main_loop.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv::bridge {
namespace {

namespace fs = std::filesystem;
using test::drain_main;
using test::run_main_until;

const std::string kIdA = "123e4567-e89b-42d3-a456-426614174000";
const std::string kIdB = "ffffffff-0000-4000-8000-0123456789ab";
const std::string kHost = "tunnel.kiv.test";

// Signal 0 only tests that the pid exists and can be signalled, so a child that ended but was
// never reaped still counts as alive.
bool alive(long pid) {
    return kill(static_cast<pid_t>(pid), 0) == 0;
}

// Sets a variable for the object's lifetime and, when destroyed, puts back the earlier value or
// unsets the variable if there was none; copying is deleted so the restore runs once.
class EnvVar {
  public:
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;
    EnvVar(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvVar() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

  private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* m_name;
    // Empty means the variable was unset before the constructor ran.
    std::optional<std::string> m_old;
};

// A temporary install: the executable at <root>/a/b/kiv, so the lookup's second folder
// (two up) is <root>; the runtime folder and Xray's log are in <root> too.
class TunnelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "kiv-tunnel-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        run = root / "run";
        fs::create_directories(run);
        // The runtime folder is made private to its owner (0700) before any start writes into it.
        fs::permissions(run, fs::perms::owner_all);
        exe_dir = root / "a" / "b";
        fs::create_directories(exe_dir);
        exe = exe_dir / "kiv";
        log = root / "xray.log";
        // EnvVar can be neither copied nor moved, so the vector holds unique_ptrs; clearing it in
        // TearDown restores both variables.
        env.push_back(std::make_unique<EnvVar>("XDG_RUNTIME_DIR", run.string()));
        env.push_back(std::make_unique<EnvVar>("KIV_FAKE_XRAY_LOG", log.string()));
    }

    void TearDown() override {
        // The callback is cleared before the stop below, so no later end can call a lambda whose
        // captured vector has gone.
        on_tunnel_ended(nullptr);
        stop_vpn();
        // The variables are restored only after the child is stopped, and the tree is removed
        // last.
        env.clear();
        fs::remove_all(root);
    }

    // The stand-in serving SOCKS5, at <dir>/resources/xray.
    fs::path place_fake(const fs::path& dir) {
        fs::create_directories(dir / "resources");
        auto to = dir / "resources" / "xray";
        // overwrite_existing lets a test place the program again in a folder that already has it.
        fs::copy_file(KIV_FAKE_XRAY, to, fs::copy_options::overwrite_existing);
        return to;
    }

    fs::path place_script(const fs::path& dir, const std::string& body) {
        fs::create_directories(dir / "resources");
        auto to = dir / "resources" / "xray";
        // A shell script lets a test decide exactly how the child behaves; owner_all gives 0700,
        // owned by the user, which the ownership check accepts.
        std::ofstream(to) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(to, fs::perms::owner_all);
        return to;
    }

    std::vector<nlohmann::json> starts() const {
        std::vector<nlohmann::json> lines;
        // With no log yet (nothing started) the stream fails to open and the list stays empty.
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(nlohmann::json::parse(line));
        return lines;
    }

    // Passing the temporary executable makes the lookup start from exe_dir, not from this test
    // binary.
    std::expected<void, std::string> start(const std::string& id) {
        return run_vpn_start(id, {exe, kHost});
    }

    fs::path root, run, exe_dir, exe, log;
    std::vector<std::unique_ptr<EnvVar>> env;
};

TEST_F(TunnelTest, StartsTheProgramBesideTheExecutableFirst) {
    auto beside = place_fake(exe_dir);
    // A second copy two folders up shows which of the two spots wins.
    place_fake(root);
    testing::internal::CaptureStderr();
    auto started = start(kIdA);
    auto err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << started.error();
    EXPECT_NE(err.find("[kiv] vpn started (socks 127.0.0.1:10808)\n"), std::string::npos);

    auto lines = starts();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["program"], beside.string());
    EXPECT_EQ(lines[0]["id"], kIdA);
    // The configuration goes into the runtime folder under the name kiv-vpn.json.
    EXPECT_EQ(lines[0]["config"], (run / "kiv-vpn.json").string());
    // The pid the program reports matches the one the tunnel holds in its slot.
    EXPECT_EQ(vpn_process_id(), lines[0]["pid"].get<long>());
}

TEST_F(TunnelTest, FallsBackToTwoFoldersUpKeptAsWritten) {
    place_fake(root);
    auto started = start(kIdA);
    ASSERT_TRUE(started) << started.error();
    auto lines = starts();
    ASSERT_EQ(lines.size(), 1u);
    // The path is expected with its .. steps, as the candidate list writes it.
    EXPECT_EQ(lines[0]["program"], (exe_dir / ".." / ".." / "resources" / "xray").string());
}

TEST_F(TunnelTest, ConfigurationIsPrivateAndReplacesAPlantedLink) {
    place_fake(exe_dir);
    const auto victim = root / "victim";
    std::ofstream(victim) << "untouched";
    // A link planted where the configuration goes has to be replaced, not followed: afterwards the
    // entry is a regular 0600 file and the victim keeps its text.
    fs::create_symlink(victim, run / "kiv-vpn.json");

    auto started = start(kIdA);
    ASSERT_TRUE(started) << started.error();

    struct stat st {};
    ASSERT_EQ(lstat((run / "kiv-vpn.json").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(run / "kiv-vpn.json");
    EXPECT_EQ(nlohmann::ordered_json::parse(in), tunnel_config(kIdA, kHost, tunnel_socks_port));
    std::ifstream v(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(v), {}), "untouched");
}

TEST_F(TunnelTest, SocksAnswersThroughTheStandIn) {
    place_fake(exe_dir);
    auto started = start(kIdA);
    ASSERT_TRUE(started) << started.error();

    // The target: a loopback listener on a free port.
    int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in addr lets bind pick a free port; getsockname below reads it back for the CONNECT
    // request.
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(server, 1), 0);
    socklen_t len = sizeof addr;
    getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len);

    int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A five-second receive timeout makes a silent proxy fail the recv instead of hanging the
    // test.
    timeval timeout{5, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in proxy{};
    proxy.sin_family = AF_INET;
    proxy.sin_port = htons(tunnel_socks_port);
    proxy.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&proxy), sizeof proxy), 0);

    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE ending the test
    // binary; a short send counts as failure.
    auto send_all = [](int fd, const void* data, std::size_t n) {
        return send(fd, data, n, MSG_NOSIGNAL) == static_cast<ssize_t>(n);
    };
    // Loops over partial reads; a closed peer (0) or an error (-1) returns false.
    auto recv_all = [](int fd, unsigned char* data, std::size_t n) {
        for (std::size_t got = 0; got < n;) {
            ssize_t r = recv(fd, data + got, n - got, 0);
            if (r <= 0)
                return false;
            got += static_cast<std::size_t>(r);
        }
        return true;
    };

    // SOCKS5 greeting: version 5, one method, method 0 (no authentication); the answer {5, 0}
    // picks that method.
    const unsigned char hello[] = {5, 1, 0};
    ASSERT_TRUE(send_all(client, hello, sizeof hello));
    unsigned char choice[2];
    ASSERT_TRUE(recv_all(client, choice, 2));
    EXPECT_EQ(choice[0], 5);
    EXPECT_EQ(choice[1], 0);

    // CONNECT request of 10 bytes: version 5, command 1, reserved 0, address type 1 (IPv4), then 4
    // address and 2 port bytes, already in network order from getsockname.
    unsigned char request[10] = {5, 1, 0, 1};
    std::memcpy(request + 4, &addr.sin_addr, 4);
    std::memcpy(request + 8, &addr.sin_port, 2);
    ASSERT_TRUE(send_all(client, request, sizeof request));
    unsigned char reply[10];
    ASSERT_TRUE(recv_all(client, reply, sizeof reply));
    // Reply code 0 means the proxy reached the target.
    EXPECT_EQ(reply[1], 0) << "SOCKS5 reply code";

    // The proxy has connected to the listener on the client's behalf; data is then checked in both
    // directions.
    int peer = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(peer, 0);
    setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ASSERT_TRUE(send_all(client, "ping", 4));
    unsigned char got[4];
    ASSERT_TRUE(recv_all(peer, got, 4));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 4), "ping");
    ASSERT_TRUE(send_all(peer, "pong", 4));
    ASSERT_TRUE(recv_all(client, got, 4));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 4), "pong");
    close(peer);
    close(client);
    close(server);
}

TEST_F(TunnelTest, NoProgramInEitherFolderStillStopsTheRunningTunnel) {
    place_fake(exe_dir);
    ASSERT_TRUE(start(kIdA));
    auto first = vpn_process_id();
    ASSERT_TRUE(first);
    // With the resources folder gone neither candidate exists, yet the failed start has already
    // ended the first child.
    fs::remove_all(exe_dir / "resources");

    auto again = start(kIdB);
    ASSERT_FALSE(again);
    // It names the folder the program belongs in, which the interface shows to the user.
    EXPECT_EQ(again.error(), "xray binary not found in " + (exe_dir / "resources").string() + "/");
    EXPECT_FALSE(vpn_process_id());
    // The first child's pid no longer answers signal 0, so it was ended and reaped.
    EXPECT_FALSE(alive(*first));
}

TEST_F(TunnelTest, AChildEndingByItselfLeavesTheSlotAndSaysWhy) {
    place_fake(exe_dir);
    std::vector<std::string> heard;
    on_tunnel_ended([&](const std::string& reason) { heard.push_back(reason); });
    ASSERT_TRUE(start(kIdA));
    auto pid = vpn_process_id();
    ASSERT_TRUE(pid);
    ASSERT_TRUE(fs::exists(tunnel_record_path()));

    testing::internal::CaptureStderr();
    // Killing the child from outside is an end nobody asked for; the tunnel learns of it on the
    // main loop, so the loop must run until the callback has fired.
    kill(static_cast<pid_t>(*pid), SIGKILL);
    ASSERT_TRUE(run_main_until([&] { return !heard.empty(); }));
    auto err = testing::internal::GetCapturedStderr();
    // The SIGKILL end is expected as status 137, that is 128 plus signal 9.
    EXPECT_EQ(heard, std::vector<std::string>{"xray exited with exit status 137"});
    EXPECT_NE(err.find("[kiv] the tunnel ended by itself: xray exited with exit status 137\n"),
              std::string::npos);
    EXPECT_FALSE(vpn_process_id());
    EXPECT_FALSE(fs::exists(tunnel_record_path()));

    // The next start finds an empty slot and works as ever.
    ASSERT_TRUE(start(kIdB));
    EXPECT_TRUE(vpn_process_id());
    // Still one entry: the new start does not report the earlier end again.
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(TunnelTest, AChildThatAStopOrANewerStartEndedIsNoNews) {
    place_fake(exe_dir);
    std::vector<std::string> heard;
    on_tunnel_ended([&](const std::string& reason) { heard.push_back(reason); });
    ASSERT_TRUE(start(kIdA));
    auto first = vpn_process_id();
    ASSERT_TRUE(start(kIdB));
    auto second = vpn_process_id();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_FALSE(alive(*first));
    // Draining runs any pending end notice of the first child, which must not clear the slot that
    // now holds the second.
    drain_main();
    EXPECT_EQ(vpn_process_id(), second) << "the first child's end left the newer one in place";

    stop_vpn();
    drain_main();
    // Neither the end caused by the newer start nor the one caused by stop_vpn reaches the
    // callback.
    EXPECT_TRUE(heard.empty());
}

TEST_F(TunnelTest, BadIdLeavesTheRunningTunnelAlone) {
    place_fake(exe_dir);
    ASSERT_TRUE(start(kIdA));
    auto running = vpn_process_id();
    ASSERT_TRUE(running);
    // Each id fails the format check: 37 and 35 characters, braces, a leading space, and a
    // two-byte letter that makes 36 bytes.
    for (const std::string& bad : {kIdA + "0", kIdA.substr(1), "{" + kIdA.substr(2) + "}",
                                   " " + kIdA.substr(1), "é" + kIdA.substr(2)}) {
        auto r = start(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error(), "bad uuid");
    }
    EXPECT_EQ(vpn_process_id(), running);
    EXPECT_TRUE(alive(*running));
    // The log still holds only the first start: no program ran for a rejected id.
    EXPECT_EQ(starts().size(), 1u);
}

TEST_F(TunnelTest, ChildExitingAtOnceIsAFailedStart) {
    // The script ends at once with status 3 during the readiness wait, which becomes the start's
    // error.
    place_script(exe_dir, "exit 3");
    testing::internal::CaptureStderr();
    auto started = start(kIdA);
    auto err = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "xray exited during start-up with exit status 3");
    EXPECT_FALSE(vpn_process_id());
    EXPECT_EQ(err.find("vpn started"), std::string::npos);
}

// A child that never answers on the port is still reported as started rather than failed, and
// stop_vpn ends it afterwards.
TEST_F(TunnelTest, ChildThatNeverAnswersStillCountsAsStarted) {
    place_script(exe_dir, "exec sleep 60");
    testing::internal::CaptureStderr();
    auto started = start(kIdA);
    auto err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << started.error();
    EXPECT_NE(err.find("[kiv] vpn started (socks 127.0.0.1:10808)\n"), std::string::npos);
    auto pid = vpn_process_id();
    ASSERT_TRUE(pid);
    stop_vpn();
    EXPECT_FALSE(vpn_process_id());
    EXPECT_FALSE(alive(*pid));
}

TEST_F(TunnelTest, StopDuringTheReadinessWaitEndsTheStart) {
    place_script(exe_dir, "exec sleep 60");
    testing::internal::CaptureStderr();
    // The start runs on another thread so that stop_vpn can be called while it waits.
    auto pending = std::async(std::launch::async, [&] { return start(kIdA); });
    std::optional<long> pid;
    // Polls up to 200 times 5 ms, about one second, for the child's pid to appear in the slot.
    for (int i = 0; i < 200 && !pid; ++i) {
        pid = vpn_process_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(pid);
    stop_vpn();
    // The pending start returns the stopped-while-starting error instead of success.
    auto started = pending.get();
    auto err = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "the tunnel was stopped while it was starting");
    EXPECT_EQ(err.find("vpn started"), std::string::npos);
    EXPECT_FALSE(vpn_process_id());
    EXPECT_FALSE(alive(*pid));
}

TEST_F(TunnelTest, SecondStartEndsTheFirstChildBeforeWritingItsFile) {
    place_fake(exe_dir);
    ASSERT_TRUE(start(kIdA));
    auto first = vpn_process_id();
    ASSERT_TRUE(first);

    // Watches for the second file landing under its name and looks at the first child at
    // that moment.
    int in = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(in, 0);
    // IN_MOVED_TO sees a file renamed into place and IN_CLOSE_WRITE one written in place, so
    // either way of writing the configuration is caught.
    ASSERT_GE(inotify_add_watch(in, run.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    // -1 means no event was seen; otherwise 1 or 0 records whether the first child was still alive
    // at that moment.
    std::atomic<int> first_alive_at_write{-1};
    std::thread watcher([&] {
        alignas(inotify_event) char buf[4096];
        // At most 200 polls of 50 ms, about ten seconds, before the watcher gives up.
        for (int i = 0; i < 200; ++i) {
            pollfd p{in, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            ssize_t n = read(in, buf, sizeof buf);
            // Events vary in length: each header is followed by len name bytes, so the cursor
            // steps over both; an event with len 0 has no name.
            for (char* at = buf; n > 0 && at < buf + n;) {
                auto* ev = reinterpret_cast<inotify_event*>(at);
                if (ev->len && std::string(ev->name) == "kiv-vpn.json") {
                    first_alive_at_write = alive(*first) ? 1 : 0;
                    return;
                }
                at += sizeof(inotify_event) + ev->len;
            }
        }
    });
    auto second = start(kIdB);
    watcher.join();
    close(in);
    ASSERT_TRUE(second) << second.error();

    // 0 means the first child was gone before the new configuration landed under its name.
    EXPECT_EQ(first_alive_at_write, 0);
    auto lines = starts();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["id"], kIdB);
    EXPECT_EQ(vpn_process_id(), lines[1]["pid"].get<long>());
    EXPECT_NE(*vpn_process_id(), *first);
}

TEST_F(TunnelTest, UnwritableConfigurationStartsNothing) {
    place_fake(exe_dir);
    ASSERT_TRUE(start(kIdA));
    auto first = vpn_process_id();
    // A folder in the file's place can't be replaced by a file.
    fs::remove(run / "kiv-vpn.json");
    fs::create_directories(run / "kiv-vpn.json" / "inside");
    auto again = start(kIdB);
    ASSERT_FALSE(again);
    // The error is the system text plus errno, 21 here for EISDIR.
    EXPECT_EQ(again.error(), "Is a directory (os error 21)");
    EXPECT_FALSE(vpn_process_id());
    EXPECT_FALSE(alive(*first));
    EXPECT_EQ(starts().size(), 1u);
    // No temporary file is left beside it.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(run))
        ++entries;
    // The one entry is the kiv-vpn.json folder: no temporary file and no pid record stayed behind.
    EXPECT_EQ(entries, 1u);
}

// A listener of the test's own on the tunnel's port.
class PortHolder {
  public:
    explicit PortHolder(in_addr_t address) {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        // SO_REUSEADDR lets the bind go through while earlier connections on the port linger; ok()
        // is true only if bind and listen both worked.
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(tunnel_socks_port);
        addr.sin_addr.s_addr = address;
        m_ok = bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
               listen(m_fd, 4) == 0;
    }
    ~PortHolder() { close(m_fd); }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;
    bool ok() const { return m_ok; }

  private:
    int m_fd = -1;
    bool m_ok = false;
};

TEST_F(TunnelTest, PortTakenByAnotherProgramIsRefusedBeforeAnythingStarts) {
    place_fake(exe_dir);
    ASSERT_TRUE(start(kIdA));
    auto earlier = vpn_process_id();
    ASSERT_TRUE(earlier);
    // A loopback-only listener and one on every address must both be seen as taking the port.
    for (in_addr_t address : {htonl(INADDR_LOOPBACK), htonl(INADDR_ANY)}) {
        // The earlier child is stopped first, so the holder is the only listener on the port.
        stop_vpn();
        PortHolder holder(address);
        ASSERT_TRUE(holder.ok());
        testing::internal::CaptureStderr();
        auto started = start(kIdB);
        auto err = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error(), "port 10808 is in use by another program");
        EXPECT_FALSE(vpn_process_id());
        EXPECT_EQ(err.find("vpn started"), std::string::npos);
    }
    EXPECT_FALSE(alive(*earlier));
    // The log holds only the first start: the program never ran while the port was taken.
    EXPECT_EQ(starts().size(), 1u) << "the program was started with the port taken";
}

// The port was free when checked, but what listens there once the child runs is not the
// child: a program of its own that it left behind, here.
TEST_F(TunnelTest, AListenerThatIsNotTheChildsIsRefusedAfterTheStart) {
    const auto other = root / "other.pid";
    // The script starts microsocks on the tunnel port in the background, writes its pid to
    // other.pid, and then sleeps as the child, so the port's listener is another process.
    place_script(exe_dir, "microsocks -i 127.0.0.1 -p 10808 >/dev/null 2>&1 &\necho $! > '" +
                              other.string() + "'\nexec sleep 60");
    testing::internal::CaptureStderr();
    auto started = start(kIdA);
    auto err = testing::internal::GetCapturedStderr();
    long listener = 0;
    std::ifstream(other) >> listener;
    ASSERT_GT(listener, 0);
    // The background listener is not the tunnel's child, so the test ends it itself, before any
    // assertion can stop the test.
    kill(static_cast<pid_t>(listener), SIGKILL);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "port 10808 is in use by another program");
    EXPECT_FALSE(vpn_process_id());
    EXPECT_EQ(err.find("vpn started"), std::string::npos);
}

// Only a program that nobody but its owner (the user or root) could have put there is
// started; the lookup's second folder may well lie in a folder that everyone can write.
TEST_F(TunnelTest, AProgramOthersCouldHaveChangedIsRefused) {
    struct Case {
        std::string what;
        // Each plant changes modes or links and answers the path the error is expected to name.
        std::function<fs::path()> plant; // answers the path that gives it away
    };
    const auto resources = root / "resources";
    const auto program = resources / "xray";
    // Named as the lookup names it, parent steps and all.
    const auto candidate = xray_candidates(exe_dir)[1];
    const Case cases[] = {
        {"folder writable by all",
         [&] {
             // perms::all is 0777, so everyone can write the folder.
             fs::permissions(resources, fs::perms::all);
             return candidate.parent_path();
         }},
        {"folder writable by the group",
         [&] {
             // 0770 adds group write only.
             fs::permissions(resources, fs::perms::owner_all | fs::perms::group_all);
             return candidate.parent_path();
         }},
        {"program writable by others",
         [&] {
             fs::permissions(program, fs::perms::others_write, fs::perm_options::add);
             return candidate;
         }},
        {"link into a folder writable by all",
         [&] {
             // The program is moved into a folder everyone can write and reached through a link
             // from resources, so the check has to follow the link and name the folder it really
             // lies in.
             const auto open = root / "open";
             fs::create_directories(open);
             fs::rename(program, open / "xray");
             fs::permissions(open, fs::perms::all);
             fs::create_symlink(open / "xray", program);
             return open;
         }},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy two folders up; exe_dir has no program, so the lookup
        // falls back to it.
        fs::remove_all(resources);
        fs::remove_all(root / "open");
        place_fake(root);
        const auto reason = c.plant().string() + " can be changed by other users";
        testing::internal::CaptureStderr();
        auto started = start(kIdA);
        auto err = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(started) << c.what;
        EXPECT_EQ(started.error(), "xray binary refused: " + reason) << c.what;
        EXPECT_NE(err.find("[kiv] xray binary refused: " + reason + "\n"), std::string::npos)
            << c.what << ": " << err;
        EXPECT_FALSE(vpn_process_id()) << c.what;
    }
    // None of the refused programs was started.
    EXPECT_TRUE(starts().empty());

    // The same program in folders of the user's own starts.
    fs::remove_all(resources);
    fs::remove_all(root / "open");
    place_fake(root);
    EXPECT_TRUE(start(kIdA));
}

TEST_F(TunnelTest, TheRunningChildIsRecordedByIdAndStartTimeUntilItStops) {
    place_fake(exe_dir);
    const auto record = run / "kiv-vpn.pid";
    ASSERT_TRUE(start(kIdA));
    auto pid = vpn_process_id();
    ASSERT_TRUE(pid);

    struct stat st {};
    ASSERT_EQ(lstat(record.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(record);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    auto parsed = parse_tunnel_record(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->pid, *pid);
    // The record's owner is the pid of this test process, the one that started the child.
    EXPECT_EQ(parsed->owner, getpid());
    // Field 22 of /proc/<pid>/stat is the start time; the text is split after the last ')' because
    // the name in parentheses may hold spaces, so the first field read is field 3 and the loop
    // stops holding field 22.
    std::ifstream stat_file("/proc/" + std::to_string(*pid) + "/stat");
    std::string stat_text((std::istreambuf_iterator<char>(stat_file)), {});
    std::istringstream fields(stat_text.substr(stat_text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    EXPECT_EQ(std::to_string(parsed->start_time), field);

    stop_vpn();
    // Stopping removes the record.
    EXPECT_FALSE(fs::exists(fs::symlink_status(record)));

    // A start that fails leaves none either.
    place_script(exe_dir, "exit 3");
    ASSERT_FALSE(start(kIdA));
    EXPECT_FALSE(fs::exists(fs::symlink_status(record)));
}

// Builds a shell::Call whose reply sets a promise, so the test can block on the future until the
// command answers, even from another thread; each object serves one call, since a promise takes
// one value.
struct Answered {
    std::promise<shell::Answer> promise;
    shell::Call call(std::string name, nlohmann::json args) {
        shell::Call c;
        c.name = std::move(name);
        c.args = std::move(args);
        c.reply = shell::Reply([this](shell::Answer a) { promise.set_value(std::move(a)); });
        return c;
    }
};

// Through the commands, with the stand-in where the build tree puts it: resources/ beside
// this test binary.
TEST_F(TunnelTest, CommandsStartAndStopTheTunnel) {
    Answered started;
    testing::internal::CaptureStderr();
    // The host is passed apart from the call's arguments; a successful start answers null.
    vpn_start(kHost, started.call("vpn_start", {{"uuid", kIdA}}));
    auto a = started.promise.get_future().get();
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_TRUE(a.value.is_null());
    auto pid = vpn_process_id();
    ASSERT_TRUE(pid);

    Answered stopped;
    vpn_stop(stopped.call("vpn_stop", nlohmann::json::object()));
    auto s = stopped.promise.get_future().get();
    auto err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(s.ok);
    EXPECT_TRUE(s.value.is_null());
    EXPECT_FALSE(vpn_process_id());
    EXPECT_FALSE(alive(*pid));
    // The started and stopped lines come in that order with nothing between them.
    EXPECT_NE(err.find("[kiv] vpn started (socks 127.0.0.1:10808)\n[kiv] vpn stopped\n"),
              std::string::npos)
        << err;
}

// A stop with nothing running is no error: it logs and answers null all the same.
TEST_F(TunnelTest, StopWithNothingRunningStillLogsAndAnswersNull) {
    Answered stopped;
    testing::internal::CaptureStderr();
    vpn_stop(stopped.call("vpn_stop", nlohmann::json::object()));
    auto s = stopped.promise.get_future().get();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[kiv] vpn stopped\n");
    EXPECT_TRUE(s.ok);
    EXPECT_TRUE(s.value.is_null());
}

TEST_F(TunnelTest, StartCommandArgumentErrors) {
    struct Case {
        nlohmann::json args;
        std::string error;
    };
    // A missing uuid and a uuid of the wrong type get the shell's own messages (null counts as the
    // wrong type, not as missing); a string of the wrong form gets the id check's error.
    const Case cases[] = {
        {nlohmann::json::object(), shell::missing_arg_error("vpn_start", "uuid")},
        {{{"uuid", 5}}, shell::wrong_arg_error("vpn_start", "uuid", "a string")},
        {{{"uuid", nullptr}}, shell::wrong_arg_error("vpn_start", "uuid", "a string")},
        {{{"uuid", "not-an-id"}}, "bad uuid"},
    };
    for (const auto& c : cases) {
        Answered answered;
        vpn_start(kHost, answered.call("vpn_start", c.args));
        auto a = answered.promise.get_future().get();
        EXPECT_FALSE(a.ok) << c.args;
        EXPECT_EQ(a.error, c.error) << c.args;
    }
    // No case left a child in the slot.
    EXPECT_FALSE(vpn_process_id());
}

} // namespace
} // namespace kiv::bridge
