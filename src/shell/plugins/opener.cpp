/*
 * Opens a URL with the system's default handler and shows a path in the file manager, as shell
 * commands. Each command runs on the main loop, reads its argument and checks it. URLs go through
 * opener_url, and paths must be absolute. The call is answered only when the asynchronous launch
 * or platform::reveal_path reports back. The launcher is passed in, so the real launch can be
 * replaced by any function with the same shape.
 */
#include "shell/plugins/opener.hpp"

#include <gio/gio.h>

#include "base/try.hpp"
#include "platform/open_path.hpp"
#include "shell/args.hpp"
#include "shell/plugins/call_util.hpp"
#include "shell/plugins/opener_policy.hpp"

namespace kiv::shell::plugins {

Opener::Launcher Opener::default_launcher() {
    return [](const std::string& uri, Launched done) {
        g_app_info_launch_default_for_uri_async(
            uri.c_str(), nullptr, nullptr,
            [](GObject*, GAsyncResult* res, gpointer p) {
                // The Launched callback was moved to the heap and its pointer passed as user data;
                // taking it back into a unique_ptr frees it exactly once, on the error path as
                // well as on success.
                std::unique_ptr<Launched> done(static_cast<Launched*>(p));
                g_autoptr(GError) error = nullptr;
                if (!g_app_info_launch_default_for_uri_finish(res, &error))
                    return (*done)(
                        std::unexpected(error ? error->message : "the URL could not be opened"));
                (*done)({});
            },
            new Launched(std::move(done)));
    };
}

Opener::Opener(Launcher launcher) : m_launch(std::move(launcher)) {}

void Opener::open_url(Call call) {
    on_main_loop(std::move(call), [this](Call& c) {
        auto url = TRY_OR(c.reply.reject, arg<std::string>(c, "url"));
        auto target = TRY_OR(c.reply.reject, opener_url(url));
        m_launch(target, [reply = c.reply](std::expected<void, std::string> r) mutable {
            TRY_OR(reply.reject, r);
            reply.resolve(nullptr);
        });
    });
}

void Opener::reveal_item_in_dir(Call call) {
    on_main_loop(std::move(call), [](Call& c) {
        auto path = TRY_OR(c.reply.reject, arg<std::string>(c, "path"));
        // A relative path is refused here, before it reaches the platform code.
        if (!g_path_is_absolute(path.c_str()))
            return c.reply.reject("not revealed: \"" + path + "\" is not an absolute path");
        platform::reveal_path(path, [reply = c.reply](std::expected<void, std::string> r) mutable {
            TRY_OR(reply.reject, r);
            reply.resolve(nullptr);
        });
    });
}

} // namespace kiv::shell::plugins
