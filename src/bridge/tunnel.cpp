#include "bridge/tunnel.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bridge/tunnel_config.hpp"
#include "bridge/tunnel_start.hpp"
#include "manifest/config.hpp"
#include "platform/folders.hpp"
#include "platform/linux/atomic_file.hpp"
#include "shell/args.hpp"

namespace kiv::bridge {

namespace {

// The tunnel process slot. Its lock is held through a whole start (stop, write, spawn,
// store) and a whole stop (take, terminate, wait), so a stop that overlaps a start finds
// either nothing or the new child, and no child is ever left running outside the slot.
struct VpnSlot {
    std::mutex lock;
    std::shared_ptr<platform::ChildProcess> child;
};
VpnSlot vpn_process;

constexpr int kReadyAttempts = 40;
constexpr auto kReadyPause = std::chrono::milliseconds(50);

void stop_locked() {
    auto child = std::move(vpn_process.child);
    vpn_process.child.reset();
    if (child) {
        child->terminate();
        child->wait();
    }
}

bool port_answers(std::uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int rc;
    while ((rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr)) < 0 &&
           errno == EINTR) {
    }
    close(fd);
    return rc == 0;
}

// The child ended before its port answered: a failed start. The slot is emptied only if it
// still holds this child; otherwise a stop or a newer start has already taken it.
std::string failed_start(const std::shared_ptr<platform::ChildProcess>& child, int status) {
    std::lock_guard guard(vpn_process.lock);
    if (vpn_process.child != child)
        return "the tunnel was stopped while it was starting";
    vpn_process.child.reset();
    child->wait();
    return xray_exited_error(status);
}

void log_line(const std::string& line) {
    std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace

void stop_vpn() {
    std::lock_guard guard(vpn_process.lock);
    stop_locked();
}

std::optional<long> vpn_process_id() {
    std::lock_guard guard(vpn_process.lock);
    if (!vpn_process.child)
        return std::nullopt;
    return vpn_process.child->id();
}

std::expected<std::shared_ptr<platform::ChildProcess>, std::string>
start_xray(std::string_view uuid, const ExecutablePath& exe) {
    if (!exe || !exe->has_parent_path())
        return std::unexpected("xray binary not found");
    std::optional<std::filesystem::path> program;
    for (const auto& candidate : xray_candidates(exe->parent_path())) {
        std::error_code ec;
        // Any kind of entry counts; a broken one fails at the start instead.
        if (std::filesystem::symlink_status(candidate, ec).type() !=
                std::filesystem::file_type::not_found &&
            !ec) {
            program = candidate;
            break;
        }
    }
    if (!program)
        return std::unexpected("xray binary not found");

    // The file holds the tunnel id: readable by the user alone, in the user's own runtime
    // folder, and replaced rather than written through whatever sits at its name.
    const auto config_path = platform::user_temp_dir() / "kiv-vpn.json";
    const auto host = manifest::build_context().tunnel_server_host;
    const auto text = tunnel_config(uuid, host, tunnel_socks_port).dump(2) + "\n";
    if (auto written = platform::replace_file(config_path, text, 0600); !written)
        return std::unexpected(written.error());

    auto spawned = platform::spawn_child(*program, {"run", "-c", config_path.string()});
    if (!spawned)
        return std::unexpected("xray spawn failed: " + spawned.error());
    std::shared_ptr<platform::ChildProcess> child = std::move(*spawned);

    // The caller stopped the tunnel under this same lock, so the slot is empty here; a
    // child found anyway is ended, never let go while it runs.
    stop_locked();
    vpn_process.child = child;
    return child;
}

std::expected<void, std::string> run_vpn_start(std::string_view uuid, const ExecutablePath& exe) {
    if (!tunnel_id_ok(uuid))
        return std::unexpected("bad uuid");

    std::shared_ptr<platform::ChildProcess> child;
    {
        std::lock_guard guard(vpn_process.lock);
        stop_locked();
        auto started = start_xray(uuid, exe);
        if (!started)
            return std::unexpected(started.error());
        child = std::move(*started);
    }

    // Outside the lock, so a stop meanwhile doesn't wait for the whole readiness wait.
    for (int attempt = 0; attempt < kReadyAttempts; ++attempt) {
        if (auto status = child->try_exit_status())
            return std::unexpected(failed_start(child, *status));
        if (port_answers(tunnel_socks_port)) {
            // Something may listen on the port while our child has died: only a living
            // child makes a started tunnel.
            if (auto status = child->try_exit_status())
                return std::unexpected(failed_start(child, *status));
            break;
        }
        if (attempt + 1 < kReadyAttempts)
            std::this_thread::sleep_for(kReadyPause);
    }

    log_line(vpn_started_line(tunnel_socks_port));
    return {};
}

void vpn_start(kiv::shell::Call call) {
    auto uuid = shell::arg<std::string>(call, "uuid");
    if (!uuid) {
        call.reply.reject(uuid.error());
        return;
    }
    auto started = run_vpn_start(*uuid, platform::executable_path());
    if (started)
        call.reply.resolve(nullptr);
    else
        call.reply.reject(started.error());
}

} // namespace kiv::bridge
