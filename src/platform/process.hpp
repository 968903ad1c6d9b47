#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kiv::platform {

// A started child that we own: it is ended by terminate() and wait(), never by accident.
class ChildProcess {
  public:
    virtual ~ChildProcess() = default;
    // Asks the child to end at once; errors (already gone, refused) are ignored.
    virtual void terminate() = 0;
    // Waits until the child has ended; errors are ignored.
    virtual void wait() = 0;
    // The exit status when the child has already ended, without waiting.
    virtual std::optional<int> try_exit_status() = 0;
    virtual long id() const = 0;
    // Calls fn once, after the child has ended however it ended (at once when it already
    // has). On Linux fn runs on the thread of GLib's default main context; on Windows on a
    // thread of its own. The watch keeps nothing of the child object alive, and it neither
    // reaps nor ends the child.
    virtual void on_exit(std::function<void()> fn) = 0;
};

// Starts program with args (argv[1..]) as a child of ours, inheriting the standard handles,
// the working folder and the environment, without a console window. The child ends when
// this process ends, however that happens (a crash or a kill included). The error is the
// display text of the system error.
std::expected<std::unique_ptr<ChildProcess>, std::string>
spawn_child(const std::filesystem::path& program, const std::vector<std::string>& args);

// Starts a program that we neither own nor wait for (a settings page, a file manager).
std::expected<void, std::string> spawn_detached(const std::string& program,
                                                const std::vector<std::string>& args);

// Whether this process may start the program at path; the display text of the system error
// when not.
std::expected<void, std::string> check_runnable(const std::filesystem::path& program);

// Puts program with args (argv[1..]) in this process's place, the standard streams flushed
// first. It returns only when that fails, with the display text of the system error.
std::string replace_process(const std::filesystem::path& program,
                            const std::vector<std::string>& args);

// Ends this process at once with code, the standard streams flushed first; no exit handlers
// or static destructors run.
[[noreturn]] void exit_now(int code);

} // namespace kiv::platform
