#include "platform/process.hpp"

#include <glib-unix.h>
#include <glib.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <linux/close_range.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/try.hpp"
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

std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Becomes readable once the process has ended, reaped or not. Opened while the child is
// still ours and unreaped, so the descriptor can only ever mean this one process.
int open_pidfd(pid_t pid) {
    // Debian 12's C library declares pidfd_open without C linkage; the system call itself is
    // the same everywhere.
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

struct ExitWatch {
    int fd;
    std::function<void()> fn;
};

class PosixChild final : public ChildProcess {
  public:
    explicit PosixChild(pid_t pid) : m_pid(pid), m_pidfd(open_pidfd(pid)) {}

    ~PosixChild() override {
        if (m_pidfd >= 0)
            close(m_pidfd);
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

    void on_exit(std::function<void()> fn) override {
        int fd = m_pidfd < 0 ? -1 : fcntl(m_pidfd, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            // No descriptor of the process (a kernel or sandbox without pidfd): a thread
            // waits for its end instead, leaving the reaping to wait().
            std::thread([pid = m_pid, fn = std::move(fn)] {
                siginfo_t info{};
                while (waitid(P_PID, pid, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
                }
                fn();
            }).detach();
            return;
        }
        g_unix_fd_add_full(
            G_PRIORITY_DEFAULT, fd, G_IO_IN,
            +[](gint, GIOCondition, gpointer data) -> gboolean {
                static_cast<ExitWatch*>(data)->fn();
                return G_SOURCE_REMOVE;
            },
            new ExitWatch{fd, std::move(fn)},
            +[](gpointer data) {
                auto* watch = static_cast<ExitWatch*>(data);
                close(watch->fd);
                delete watch;
            });
    }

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
    int m_pidfd;
    std::mutex m_mutex;
    bool m_ended = false;
    int m_status = -1;
};

// posix_spawn with what a child of ours should start from: the signal mask and handlers of
// a fresh process (GLib and GTK change both), and none of our descriptors beyond the
// standard three.
std::expected<pid_t, std::string> spawn(const std::string& program,
                                        const std::vector<std::string>& args) {
    auto argv = argv_of(program, args);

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

// The start of a child that must not outlive us: the same fresh start as spawn(), and the
// kernel's parent-death signal set between fork and exec, which posix_spawn can't do. Only
// async-signal-safe calls run in the child before the exec; an exec that fails reports its
// errno through a pipe that the exec itself closes.
std::expected<pid_t, std::string> fork_bound_to_us(const std::string& program,
                                                   const std::vector<std::string>& args) {
    auto argv = argv_of(program, args);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return std::unexpected(last_error_text());
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        int code = errno;
        close(report[0]);
        close(report[1]);
        return std::unexpected(display_text(code));
    }
    if (pid == 0) {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig)
            if (sig != SIGKILL && sig != SIGSTOP)
                sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        int code = 0;
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
            code = errno;
        // We may have ended between the fork and the prctl, before the signal was armed.
        else if (getppid() != parent)
            _exit(127);
        // Everything beyond the standard three closes at the exec, the report pipe with it.
        if (code == 0 && close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
            code = errno;
        if (code == 0) {
            execve(program.c_str(), argv.data(), environ);
            code = errno;
        }
        [[maybe_unused]] auto n = write(report[1], &code, sizeof code);
        _exit(127);
    }
    close(report[1]);
    int code = 0;
    ssize_t n;
    while ((n = read(report[0], &code, sizeof code)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof code)) {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return std::unexpected(display_text(code));
    }
    return pid;
}

// The kernel sends the parent-death signal when the thread that forked ends, not the
// process, and worker threads come and go. So children that must end with us are forked by
// this one thread, which lives as long as the process (its state is never destroyed, so
// the exit of the process never races its destruction).
class Spawner {
  public:
    static Spawner& get() {
        static Spawner* s = new Spawner;
        return *s;
    }

    std::expected<pid_t, std::string> run(const std::string& program,
                                          const std::vector<std::string>& args) {
        std::packaged_task<std::expected<pid_t, std::string>()> task(
            [&] { return fork_bound_to_us(program, args); });
        auto result = task.get_future();
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(task));
        }
        m_wake.notify_one();
        return result.get();
    }

  private:
    Spawner() {
        std::thread([this] {
            for (;;) {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_queue.empty(); });
                auto task = std::move(m_queue.front());
                m_queue.pop_front();
                lock.unlock();
                task();
            }
        }).detach();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<std::expected<pid_t, std::string>()>> m_queue;
};

} // namespace

std::expected<std::unique_ptr<ChildProcess>, std::string>
spawn_child(const std::filesystem::path& program, const std::vector<std::string>& args) {
    auto pid = TRY(Spawner::get().run(program.string(), args));
    return std::make_unique<PosixChild>(pid);
}

std::expected<void, std::string> spawn_detached(const std::string& program,
                                                const std::vector<std::string>& args) {
    g_autofree char* found = g_find_program_in_path(program.c_str());
    if (!found)
        return std::unexpected(display_text(ENOENT));
    auto pid = TRY(spawn(found, args));
    // Not waited for by anyone else, so a thread of its own reaps it when it ends.
    std::thread([p = pid] {
        int status;
        while (waitpid(p, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

std::expected<void, std::string> check_runnable(const std::filesystem::path& program) {
    if (access(program.c_str(), X_OK) != 0)
        return std::unexpected(last_error_text());
    return {};
}

std::string replace_process(const std::filesystem::path& program,
                            const std::vector<std::string>& args) {
    const std::string path = program.string();
    auto argv = argv_of(path, args);
    std::fflush(nullptr);
    execv(path.c_str(), argv.data());
    return display_text(errno);
}

void exit_now(int code) {
    std::fflush(nullptr);
    _exit(code);
}

} // namespace kiv::platform
