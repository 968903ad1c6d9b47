#include "shell/crash_report.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kiv::shell {

// AddressSanitizer takes these signals and reports them itself, with its own backtrace.
#if !defined(__SANITIZE_ADDRESS__)
namespace {

// Everything the handler needs is made beforehand: after a crash the heap may be what broke,
// so the handler calls only what is safe in a signal handler, and allocates nothing.
struct Prepared {
    std::string gdb;
    std::string pid;
    std::array<const char*, 16> argv{};
};
Prepared* prepared = nullptr;
std::atomic_flag reporting = ATOMIC_FLAG_INIT;

constexpr int kFatal[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

std::string find_on_path(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

void write_text(const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

void write_number(long n) {
    char digits[24];
    char* p = digits + sizeof digits - 1;
    *p = '\0';
    unsigned long u = n < 0 ? 0ul - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u > 0);
    if (n < 0)
        *--p = '-';
    write_text(p);
}

void on_fatal(int sig, siginfo_t*, void*) {
    // A second thread that crashes while the first is reported waits for the end with it.
    if (reporting.test_and_set()) {
        for (;;)
            pause();
    }
    write_text("[kiv] crash: signal ");
    write_number(sig);
    write_text(" in thread ");
    write_number(syscall(SYS_gettid));
    write_text("; the backtrace of every thread follows\n");
    // vfork runs no fork handlers, which could wait on a lock the crashed thread holds.
    pid_t child = vfork();
    if (child == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execv(prepared->gdb.c_str(), const_cast<char* const*>(prepared->argv.data()));
        _exit(127);
    }
    if (child > 0) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    write_text("[kiv] crash: end of the backtrace\n");
    signal(sig, SIG_DFL);
    raise(sig);
}

} // namespace
#endif

void report_crashes() {
#if !defined(__SANITIZE_ADDRESS__)
    if (prepared)
        return;
    std::string gdb = find_on_path("gdb");
    if (gdb.empty())
        return;
    prepared = new Prepared{std::move(gdb), std::to_string(getpid()), {}};
    const char* args[] = {prepared->gdb.c_str(),
                          "-batch",
                          "-nx",
                          "-iex",
                          "set debuginfod enabled off",
                          "-ex",
                          "set pagination off",
                          "-ex",
                          "thread apply all bt",
                          "-p",
                          prepared->pid.c_str(),
                          nullptr};
    std::copy(std::begin(args), std::end(args), prepared->argv.begin());
    // Where the kernel lets only a parent trace its children, gdb, our child, may trace us.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);

    // A crash may come from a stack overflow: the handler runs on a stack of its own.
    static char alternate[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternate;
    stack.ss_size = sizeof alternate;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = on_fatal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kFatal)
        sigaction(sig, &action, nullptr);
#endif
}

} // namespace kiv::shell
