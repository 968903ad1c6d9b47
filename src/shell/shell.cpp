#include "shell/shell.hpp"

#include <glib-unix.h>

#include <csignal>

#include "shell/app_icon.hpp"
#include "shell/args.hpp"
#include "shell/main_thread.hpp"
#include "shell/main_window.hpp"
#include "shell/rendering.hpp"

namespace kiv::shell {

using nlohmann::json;

Shell::Shell(manifest::AppConfig config, const std::vector<manifest::Asset>& assets)
    : m_config(std::move(config)), m_assets(assets) {
    install_event_commands();
}

Shell::~Shell() {
    m_main.reset();
    if (m_app)
        g_object_unref(m_app);
}

void Shell::add_plugin(std::unique_ptr<Plugin> plugin) {
    plugin->install(*this);
    m_plugins.push_back(std::move(plugin));
}

void Shell::add_command(std::string name, ShellCommand command) {
    m_commands[std::move(name)] = std::move(command);
}

void Shell::add_interface_script(std::string js) {
    m_interface_scripts.push_back(std::move(js));
}

void Shell::on_window_event(std::function<void(WindowEvent)> listener) {
    m_window_listeners.push_back(std::move(listener));
}

void Shell::notify_window_event(WindowEvent e) {
    for (auto& l : m_window_listeners)
        l(e);
}

WebviewRegistry* Shell::webviews() const {
    return m_main ? &m_main->webviews() : nullptr;
}

GtkWindow* Shell::main_gtk_window() const {
    return m_main ? m_main->gtk_window() : nullptr;
}

WindowHandle* Shell::window(std::string_view label) {
    if (m_main && label == m_config.window.label)
        return m_main.get();
    return nullptr;
}

bool Shell::webview_exists(std::string_view label) {
    return m_main && m_main->webviews().exists(label);
}

void Shell::run_on_main(std::function<void()> fn) {
    run_on_main_thread(std::move(fn));
}

void Shell::deliver(const std::string& event, const json& ids, const std::string& data) {
    std::string js = "window.__kivIpc&&window.__kivIpc.__deliver(" + json(event).dump() + "," +
                     ids.dump() + "," + data + ")";
    m_main->evaluate_in_interface(js);
}

void Shell::emit(std::string_view event, const json& payload) {
    std::string name(event);
    std::string data = payload.dump(-1, ' ', false, json::error_handler_t::replace);
    run_on_main_thread([this, name = std::move(name), data = std::move(data)] {
        auto it = m_listeners.find(name);
        if (!m_main || it == m_listeners.end() || it->second.empty())
            return;
        deliver(name, json(it->second), data);
    });
}

void Shell::emit_when_heard(std::string_view event, const json& payload) {
    std::string name(event);
    std::string data = payload.dump(-1, ' ', false, json::error_handler_t::replace);
    run_on_main_thread([this, name = std::move(name), data = std::move(data)]() mutable {
        auto it = m_listeners.find(name);
        if (!m_main || it == m_listeners.end() || it->second.empty()) {
            m_held[name].push_back(std::move(data));
            return;
        }
        deliver(name, json(it->second), data);
    });
}

void Shell::dispatch(Call call) {
    if (m_observer)
        m_observer(call);
    const std::string& name = call.name;
    if (name.find('.') != std::string::npos) {
        if (!manifest::shell_command_permitted(name)) {
            call.reply.reject("command " + name + " is not allowed");
            return;
        }
        auto it = m_commands.find(name);
        if (it == m_commands.end()) {
            call.reply.reject("Command " + name + " not found");
            return;
        }
        it->second(std::move(call));
        return;
    }
    if (m_invoke && m_invoke(call))
        return;
    std::string error = "Command " + name + " not found";
    call.reply.reject(std::move(error));
}

void Shell::quit() {
    if (m_app)
        g_application_quit(G_APPLICATION(m_app));
}

namespace {

WindowHandle* target_window(Shell& shell, const Call& call) {
    auto label = arg_or<std::string>(call, "label", shell.config().window.label);
    return label ? shell.window(*label) : nullptr;
}

void answer(Call& call, std::expected<void, std::string> r) {
    if (r)
        call.reply.resolve();
    else
        call.reply.reject(r.error());
}

// An event name and the interface's id for one of its listeners.
std::expected<std::pair<std::string, long long>, std::string> read_listener(const Call& call) {
    auto event = arg<std::string>(call, "event");
    if (!event)
        return std::unexpected(event.error());
    auto handler = arg<double>(call, "handler");
    if (!handler)
        return std::unexpected(handler.error());
    return std::pair{*event, static_cast<long long>(*handler)};
}

} // namespace

void Shell::install_event_commands() {
    add_command("event.listen", [this](Call call) {
        auto listener = read_listener(call);
        if (!listener)
            return call.reply.reject(listener.error());
        m_listeners[listener->first].insert(listener->second);
        // The interface registers its handler before it subscribes, so it is there for these.
        if (auto held = m_held.extract(listener->first); !held.empty())
            for (const auto& data : held.mapped())
                deliver(listener->first, json::array({listener->second}), data);
        call.reply.resolve(listener->second);
    });
    add_command("event.unlisten", [this](Call call) {
        auto listener = read_listener(call);
        if (!listener)
            return call.reply.reject(listener.error());
        if (auto it = m_listeners.find(listener->first); it != m_listeners.end())
            it->second.erase(listener->second);
        call.reply.resolve();
    });
    auto emit_command = [this](Call call) {
        auto event = arg<std::string>(call, "event");
        if (!event)
            return call.reply.reject(event.error());
        json payload = call.args.contains("payload") ? call.args["payload"] : json(nullptr);
        emit(*event, payload);
        call.reply.resolve();
    };
    add_command("event.emit", emit_command);
    add_command("event.emit_to", emit_command);

    auto window_command = [this](auto op) {
        return [this, op](Call call) {
            WindowHandle* w = target_window(*this, call);
            if (!w)
                return call.reply.reject("window not found");
            answer(call, op(*w));
        };
    };
    add_command("window.minimize", window_command([](WindowHandle& w) { return w.minimize(); }));
    add_command("window.close", window_command([](WindowHandle& w) { return w.close(); }));
    add_command("window.set_focus", window_command([](WindowHandle& w) { return w.set_focus(); }));
    auto toggle = window_command(
        [](WindowHandle& w) { return static_cast<MainWindow&>(w).toggle_maximize(); });
    add_command("window.toggle_maximize", toggle);
    add_command("window.internal_toggle_maximize", toggle);
    add_command("window.start_dragging", window_command([](WindowHandle& w) {
                    return static_cast<MainWindow&>(w).start_dragging();
                }));
    add_command("window.is_maximized", [this](Call call) {
        WindowHandle* w = target_window(*this, call);
        if (!w)
            return call.reply.reject("window not found");
        auto m = w->is_maximized();
        if (!m)
            return call.reply.reject(m.error());
        call.reply.resolve(*m);
    });
    add_command("app.name", [this](Call c) { c.reply.resolve(m_config.product_name); });
    add_command("app.version", [this](Call c) { c.reply.resolve(m_config.version); });
    // The engine of the running program: the library loaded now, not the one it was built with.
    add_command("app.engine", [](Call c) {
        c.reply.resolve(json{{"name", "WebKitGTK"},
                             {"version", std::to_string(webkit_get_major_version()) + "." +
                                             std::to_string(webkit_get_minor_version()) + "." +
                                             std::to_string(webkit_get_micro_version())}});
    });
    add_command("app.identifier", [this](Call c) { c.reply.resolve(m_config.identifier); });
}

void Shell::create_main_window() {
    if (m_main)
        return;
    if (m_before_window)
        m_before_window(*this);
    m_main = std::make_unique<MainWindow>(*this, m_app);
    if (m_setup) {
        if (auto r = m_setup(*this); !r) {
            m_setup_error = r.error();
            quit();
            return;
        }
    }
    // An interface that reloads registers its listeners again.
    g_signal_connect(m_main->interface_view(), "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer self) {
                         if (e == WEBKIT_LOAD_STARTED)
                             static_cast<Shell*>(self)->m_listeners.clear();
                     }),
                     this);
    m_main->load_interface();
    // The icon theme's first look-up reads every icon folder, tens of milliseconds: done here,
    // it runs while the start-up page's and the interface's web processes start, rather than
    // before them; and a second instance, which only hands its arguments over, never does it.
    // The window takes its icon when it is realised, on present.
    use_app_icon(m_config.identifier);
    gtk_window_present(m_main->gtk_window());
    m_started = true;
}

int Shell::on_command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer data) {
    auto* self = static_cast<Shell*>(data);
    if (g_application_command_line_get_is_remote(cmdline)) {
        int argc = 0;
        char** argv = g_application_command_line_get_arguments(cmdline, &argc);
        std::vector<std::string> args(argv, argv + argc);
        g_strfreev(argv);
        const char* cwd = g_application_command_line_get_cwd(cmdline);
        if (self->m_second)
            self->m_second(*self, args, cwd ? cwd : "");
        return 0;
    }
    self->create_main_window();
    return 0;
}

void Shell::on_startup(GApplication*, gpointer) {}

std::expected<int, std::string> Shell::run(int argc, char** argv) {
    choose_rendering();
    if (!gtk_init_check())
        return std::unexpected("cannot open a display");
    auto flags = G_APPLICATION_HANDLES_COMMAND_LINE;
    if (!m_second)
        flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
    m_app = gtk_application_new(m_config.identifier.c_str(), flags);
    g_signal_connect(m_app, "startup", G_CALLBACK(on_startup), this);
    g_signal_connect(m_app, "command-line", G_CALLBACK(on_command_line), this);
    // A session that ends the program (logout, a service manager, kill) gets the same
    // orderly close as the close button, so the tunnel child never outlives us.
    auto on_signal = +[](gpointer self) -> gboolean {
        auto* shell = static_cast<Shell*>(self);
        if (shell->m_main && shell->m_main->close())
            return G_SOURCE_CONTINUE;
        shell->quit();
        return G_SOURCE_CONTINUE;
    };
    guint signals[] = {g_unix_signal_add(SIGTERM, on_signal, this),
                       g_unix_signal_add(SIGINT, on_signal, this),
                       g_unix_signal_add(SIGHUP, on_signal, this)};
    int status = g_application_run(G_APPLICATION(m_app), argc, argv);
    for (guint id : signals)
        g_source_remove(id);
    if (!m_setup_error.empty())
        return std::unexpected(m_setup_error);
    return status;
}

} // namespace kiv::shell
