#include "bridge/tunnel.hpp"

#include <chrono>
#include <mutex>
#include <thread>

#include "base/log.hpp"
#include "base/try.hpp"
#include "bridge/tunnel_config.hpp"
#include "bridge/tunnel_record.hpp"
#include "bridge/tunnel_start.hpp"
#include "platform/atomic_file.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/listeners.hpp"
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
constexpr auto kOwnerOnly =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
constexpr auto kReadyPause = std::chrono::milliseconds(50);

void stop_locked() {
    auto child = std::move(vpn_process.child);
    vpn_process.child.reset();
    if (child) {
        child->terminate();
        child->wait();
        forget_tunnel_child();
    }
}

// Ends a child whose start failed. The slot is emptied only if it still holds this child;
// otherwise a stop or a newer start has already taken it, and the start's answer says so.
std::string failed_start(const std::shared_ptr<platform::ChildProcess>& child, std::string why) {
    std::lock_guard guard(vpn_process.lock);
    if (vpn_process.child != child)
        return "the tunnel was stopped while it was starting";
    stop_locked();
    return why;
}

// Why the program at path may not be started, or nothing. Its folder as written, the file
// itself (through a link, where it leads) and the folder that a link leads into are each
// checked; an entry that can't be looked at is left to fail at the start.
std::optional<std::string> trust_problem(const std::filesystem::path& program) {
    std::vector<std::filesystem::path> checked{program.parent_path(), program};
    std::error_code ec;
    if (std::filesystem::is_symlink(program, ec)) {
        auto target = std::filesystem::weakly_canonical(program, ec);
        if (!ec)
            checked.push_back(target.parent_path());
    }
    for (const auto& path : checked) {
        auto ownership = platform::file_ownership(path);
        if (!ownership)
            continue;
        if (auto why = untrusted_reason(path, *ownership, platform::current_user()))
            return why;
    }
    return std::nullopt;
}

// The first candidate that exists, once it has passed the ownership check.
std::expected<std::filesystem::path, std::string> find_xray(const ExecutablePath& exe) {
    if (!exe || !exe->has_parent_path())
        return std::unexpected("xray binary not found");
    for (const auto& candidate : xray_candidates(exe->parent_path())) {
        std::error_code ec;
        // Any kind of entry counts; a broken one fails at the start instead.
        if (std::filesystem::symlink_status(candidate, ec).type() ==
                std::filesystem::file_type::not_found ||
            ec)
            continue;
        if (auto why = trust_problem(candidate)) {
            std::string error = "xray binary refused: " + *why;
            base::write_log_line("[kiv] " + error);
            return std::unexpected(error);
        }
        return candidate;
    }
    return std::unexpected(xray_missing_error(exe->parent_path()));
}

struct EndedListener {
    std::mutex lock;
    std::function<void(const std::string&)> fn;
};
EndedListener ended_listener;

// The child ended by itself while still in the slot: it leaves the slot as a stop would take
// it, and the listener hears why. A child that a stop or a newer start took out first is no
// news: whoever took it answers for it.
void tunnel_child_exited(const std::weak_ptr<platform::ChildProcess>& watched) {
    auto child = watched.lock();
    int status = -1;
    {
        std::lock_guard guard(vpn_process.lock);
        if (!child || vpn_process.child != child)
            return;
        vpn_process.child.reset();
        child->wait();
        status = child->try_exit_status().value_or(-1);
        forget_tunnel_child();
    }
    const auto reason = xray_stopped_reason(status);
    base::write_log_line("[kiv] the tunnel ended by itself: " + reason);
    std::function<void(const std::string&)> fn;
    {
        std::lock_guard guard(ended_listener.lock);
        fn = ended_listener.fn;
    }
    if (fn)
        fn(reason);
}

// Tabs keep sending to the tunnel's port after its child has gone, and fail there: the
// interface must learn of it to say so.
void watch_tunnel_child(const std::shared_ptr<platform::ChildProcess>& child) {
    child->on_exit([watched = std::weak_ptr(child)] { tunnel_child_exited(watched); });
}

} // namespace

void stop_vpn() {
    std::lock_guard guard(vpn_process.lock);
    stop_locked();
}

void on_tunnel_ended(std::function<void(const std::string& reason)> listener) {
    std::lock_guard guard(ended_listener.lock);
    ended_listener.fn = std::move(listener);
}

std::optional<long> vpn_process_id() {
    std::lock_guard guard(vpn_process.lock);
    if (!vpn_process.child)
        return std::nullopt;
    return vpn_process.child->id();
}

std::expected<std::shared_ptr<platform::ChildProcess>, std::string>
start_xray(std::string_view uuid, const TunnelPlace& place) {
    auto program = TRY(find_xray(place.exe));
    // Our child would fail to listen and tunnelled tabs would talk to whoever does.
    if (!platform::loopback_port_free(tunnel_socks_port))
        return std::unexpected(port_in_use_error(tunnel_socks_port));

    // The file holds the tunnel id: readable by the user alone, in the user's own runtime
    // folder, and replaced rather than written through whatever sits at its name.
    const auto config_path = platform::user_temp_dir() / "kiv-vpn.json";
    const auto text = tunnel_config(uuid, place.server_host, tunnel_socks_port).dump(2) + "\n";
    TRY(platform::replace_file(config_path, text, kOwnerOnly));

    auto spawned = platform::spawn_child(program, {"run", "-c", config_path.string()});
    if (!spawned)
        return std::unexpected("xray spawn failed: " + spawned.error());
    std::shared_ptr<platform::ChildProcess> child = std::move(*spawned);

    // The caller stopped the tunnel under this same lock, so the slot is empty here; a
    // child found anyway is ended, never let go while it runs.
    stop_locked();
    vpn_process.child = child;
    record_tunnel_child(child->id());
    return child;
}

std::expected<void, std::string> run_vpn_start(std::string_view uuid, const TunnelPlace& place) {
    if (!tunnel_id_ok(uuid))
        return std::unexpected("bad uuid");

    std::shared_ptr<platform::ChildProcess> child;
    {
        std::lock_guard guard(vpn_process.lock);
        stop_locked();
        child = TRY(start_xray(uuid, place));
    }

    // Outside the lock, so a stop meanwhile doesn't wait for the whole readiness wait.
    for (int attempt = 0; attempt < kReadyAttempts; ++attempt) {
        if (auto status = child->try_exit_status())
            return std::unexpected(failed_start(child, xray_exited_error(*status)));
        if (platform::loopback_port_answers(tunnel_socks_port)) {
            // Something else may have taken the port between the check and our child's
            // start: only a living child that holds every listener there makes a tunnel.
            if (auto status = child->try_exit_status())
                return std::unexpected(failed_start(child, xray_exited_error(*status)));
            if (!platform::loopback_listeners_belong_to(child->id(), tunnel_socks_port))
                return std::unexpected(failed_start(child, port_in_use_error(tunnel_socks_port)));
            break;
        }
        if (attempt + 1 < kReadyAttempts)
            std::this_thread::sleep_for(kReadyPause);
    }
    watch_tunnel_child(child);

    base::write_log_line(vpn_started_line(tunnel_socks_port));
    return {};
}

void vpn_start(std::string_view server_host, kiv::shell::Call call) {
    auto uuid = shell::arg<std::string>(call, "uuid");
    if (!uuid) {
        call.reply.reject(uuid.error());
        return;
    }
    auto started = run_vpn_start(*uuid, {platform::executable_path(), std::string(server_host)});
    if (started)
        call.reply.resolve(nullptr);
    else
        call.reply.reject(started.error());
}

} // namespace kiv::bridge
