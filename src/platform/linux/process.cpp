#include "platform/process.hpp"

#include <glib.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/error.hpp"

extern char** environ;

namespace kiv::platform {

namespace {

// A shell's convention, so one number tells both ends apart: the exit code, or 128 plus
// the number of the signal that ended the child.
int exit_status_of(int wait_status) {
    if (WIFEXITED(wait_status))
        return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status))
        return 128 + WTERMSIG(wait_status);
    return -1;
}

class PosixChild final : public ChildProcess {
  public:
    explicit PosixChild(pid_t pid) : m_pid(pid) {}

    ~PosixChild() override {
        std::lock_guard lock(m_mutex);
        if (m_ended)
            return;
        // Dropped while still ours: never killed by accident, but reaped when it ends so
        // it doesn't linger as a zombie.
        std::thread([pid = m_pid] {
            int status;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }

    void terminate() override {
        // Under the lock that reaping takes, so the id can't have passed to another
        // process by the time the signal goes.
        std::lock_guard lock(m_mutex);
        if (!m_ended)
            kill(m_pid, SIGKILL);
    }

    void wait() override {
        {
            std::lock_guard lock(m_mutex);
            if (m_ended)
                return;
        }
        // Waits without reaping, so terminate() and try_exit_status() stay usable from
        // other threads meanwhile; the reap itself happens under the lock.
        siginfo_t info{};
        int rc;
        while ((rc = waitid(P_PID, m_pid, &info, WEXITED | WNOWAIT)) < 0 && errno == EINTR) {
        }
        std::lock_guard lock(m_mutex);
        if (rc < 0)
            m_ended = true; // no longer our child: nothing left to wait for
        else
            reap_locked();
    }

    std::optional<int> try_exit_status() override {
        std::lock_guard lock(m_mutex);
        if (!m_ended)
            reap_locked();
        if (!m_ended)
            return std::nullopt;
        return m_status;
    }

    long id() const override { return m_pid; }

  private:
    void reap_locked() {
        int status = 0;
        pid_t r;
        while ((r = waitpid(m_pid, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        if (r == m_pid) {
            m_ended = true;
            m_status = exit_status_of(status);
        } else if (r < 0) {
            m_ended = true;
            m_status = -1;
        }
    }

    pid_t m_pid;
    std::mutex m_mutex;
    bool m_ended = false;
    int m_status = -1;
};

// posix_spawn with what a child of ours should start from: the signal mask and handlers of
// a fresh process (GLib and GTK change both), and none of our descriptors beyond the
// standard three.
std::expected<pid_t, std::string> spawn(const std::string& program,
                                        const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return std::unexpected(display_text(rc));
    return pid;
}

} // namespace

std::expected<std::unique_ptr<ChildProcess>, std::string>
spawn_child(const std::filesystem::path& program, const std::vector<std::string>& args) {
    auto pid = spawn(program.string(), args);
    if (!pid)
        return std::unexpected(pid.error());
    return std::make_unique<PosixChild>(*pid);
}

std::expected<void, std::string> spawn_detached(const std::string& program,
                                                const std::vector<std::string>& args) {
    g_autofree char* found = g_find_program_in_path(program.c_str());
    if (!found)
        return std::unexpected(display_text(ENOENT));
    auto pid = spawn(found, args);
    if (!pid)
        return std::unexpected(pid.error());
    // Not waited for by anyone else, so a thread of its own reaps it when it ends.
    std::thread([p = *pid] {
        int status;
        while (waitpid(p, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

} // namespace kiv::platform
