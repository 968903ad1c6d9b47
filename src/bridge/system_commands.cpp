/*
 * Holds the handlers for the synchronous commands. Each reads its named arguments with shell::arg,
 * and TRY_OR rejects the call and returns when an argument can't be read. Each then does its work
 * through the platform layer or the shared settings and resolves or rejects the reply.
 */
#include "bridge/system_commands.hpp"

#include "base/log.hpp"
#include "base/try.hpp"
#include "bridge/startup.hpp"
#include "bridge/tunnel.hpp"
#include "platform/browser_registration.hpp"
#include "platform/open_path.hpp"
#include "shell/app_handle.hpp"
#include "shell/args.hpp"
#include "webviews/tab_settings.hpp"

namespace kiv::bridge {

namespace {

// Maps an expected<void, string> onto the reply: resolved with no value on success, rejected with
// the error text otherwise.
void answer(shell::Reply& reply, const std::expected<void, std::string>& r) {
    if (r)
        reply.resolve();
    else
        reply.reject(r.error());
}

void answer(shell::Call& call, const std::expected<void, std::string>& r) {
    answer(call.reply, r);
}

// When "path" can't be read, the call is already rejected and op never runs.
template <class Op> void with_path(shell::Call& call, Op op) {
    auto path = TRY_OR(call.reply.reject, shell::arg<std::string>(call, "path"));
    op(path);
}

} // namespace

void set_adblock(webviews::TabSettings& settings, shell::Call call) {
    auto enabled = TRY_OR(call.reply.reject, shell::arg<bool>(call, "enabled"));
    settings.adblock.store(enabled);
    call.reply.resolve();
}

void webview_exists(shell::Call call) {
    auto label = TRY_OR(call.reply.reject, shell::arg<std::string>(call, "label"));
    // Without an app handle the answer is false, not a rejection.
    call.reply.resolve(call.app && call.app->webview_exists(label));
}

void register_browser(shell::Call call) {
    answer(call, platform::register_browser());
}

void open_default_apps_settings(shell::Call call) {
    answer(call, platform::open_default_apps_settings());
}

void open_path(shell::Call call) {
    with_path(call, [&](const std::string& path) { answer(call, platform::open_path(path)); });
}

void reveal_path(shell::Call call) {
    // Answered when the file manager has taken the item (or the folder has been opened),
    // while the main loop goes on.
    with_path(call, [&](const std::string& path) {
        // The reply is copied into the callback, because call is gone by the time the file manager
        // answers.
        platform::reveal_path(path, [reply = call.reply](auto r) mutable { answer(reply, r); });
    });
}

void take_startup_url(shell::Call call) {
    auto url = take_startup_url_value();
    // An empty slot answers JSON null, as does every call after the first take.
    call.reply.resolve(url ? nlohmann::json(*url) : nlohmann::json(nullptr));
}

void vpn_stop(shell::Call call) {
    stop_vpn();
    base::write_log_line("[kiv] vpn stopped");
    call.reply.resolve();
}

} // namespace kiv::bridge
