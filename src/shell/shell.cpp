/*
 * Drives the application's life. The constructor registers the event, window and app commands. run
 * sets up rendering and GTK, then starts a GtkApplication. Its command-line handler either builds
 * the main window or passes a later instance's arguments on. create_main_window builds the
 * interface view and the window, runs the setup hook, then loads the interface. Each call from the
 * interface goes through dispatch, which shows it to the observer first.
 */
#include "shell/shell.hpp"

#include <glib-unix.h>

#include <csignal>

#include "shell/app_icon.hpp"
#include "shell/asset_server.hpp"
#include "shell/interface_view.hpp"
#include "shell/main_thread.hpp"
#include "shell/rendering.hpp"
#include "shell/window_commands.hpp"

namespace kiv::shell {

// The event sink runs script in the interface only once the interface exists; before
// create_main_window this lambda does nothing.
Shell::Shell(manifest::AppConfig config, const std::vector<manifest::Asset>& assets)
    : m_config(std::move(config)), m_assets(assets), m_events([this](const std::string& js) {
          if (m_interface)
              m_interface->evaluate(js);
      }) {
    m_events.add_commands(m_commands);
    add_window_commands(m_commands, m_config.window.label);
    add_app_commands();
}

// The window is reset before the interface view whose web view it was given.
Shell::~Shell() {
    m_main.reset();
    m_interface.reset();
}

// The plugin installs its commands on this shell, then the shell keeps it for its own lifetime.
void Shell::add_plugin(std::unique_ptr<Plugin> plugin) {
    plugin->install(*this);
    m_plugins.push_back(std::move(plugin));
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

// Only the main window is known: any other label, or a call before the window exists, gives null.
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

void Shell::emit(std::string_view event, const nlohmann::json& payload) {
    m_events.emit(event, payload);
}

void Shell::emit_when_heard(std::string_view event, const nlohmann::json& payload) {
    m_events.emit_when_heard(event, payload);
}

// The observer sees each call before the command table handles it.
void Shell::dispatch(Call call) {
    if (m_observer)
        m_observer(call);
    m_commands.dispatch(std::move(call));
}

void Shell::quit() {
    if (m_app)
        g_application_quit(G_APPLICATION(m_app.get()));
}

void Shell::add_app_commands() {
    m_commands.add("app.name", [this](Call c) { c.reply.resolve(m_config.product_name); });
    m_commands.add("app.version", [this](Call c) { c.reply.resolve(m_config.version); });
    // The engine of the running program: the library loaded now, not the one it was built with.
    m_commands.add("app.engine", [](Call c) {
        c.reply.resolve(
            nlohmann::json{{"name", "WebKitGTK"},
                           {"version", std::to_string(webkit_get_major_version()) + "." +
                                           std::to_string(webkit_get_minor_version()) + "." +
                                           std::to_string(webkit_get_micro_version())}});
    });
    m_commands.add("app.identifier", [this](Call c) { c.reply.resolve(m_config.identifier); });
}

void Shell::create_main_window() {
    // Only the first local start builds the window; later calls return at once.
    if (m_main)
        return;
    if (m_before_window)
        m_before_window(*this);
    m_interface = std::make_unique<InterfaceView>(
        InterfaceView::Options{AssetServer(m_assets, m_config.csp), m_interface_scripts,
                               m_config.window.url,
                               // An interface that reloads registers its listeners again.
                               [this] {
                                   m_events.forget_listeners();
                               }},
        *this, m_config.window.label, [this](Call call) { dispatch(std::move(call)); });
    m_main = std::make_unique<MainWindow>(m_app.get(), m_config.window, m_interface->view(),
                                          [this](WindowEvent e) { notify_window_event(e); });
    // A failing setup hook stores its error for run to return and quits before the interface loads
    // or the window is shown.
    if (m_setup) {
        if (auto r = m_setup(*this); !r) {
            m_setup_error = r.error();
            quit();
            return;
        }
    }
    m_interface->load();
    // The icon theme's first look-up reads every icon folder, tens of milliseconds: done here,
    // it runs while the start-up page's and the interface's web processes start, rather than
    // before them; and a second instance, which only hands its arguments over, never does it.
    // The window takes its icon when it is realised, on present.
    use_app_icon(m_config.identifier);
    gtk_window_present(m_main->gtk_window());
}

int Shell::on_command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer data) {
    auto* self = static_cast<Shell*>(data);
    // A remote command line comes from a second instance. Its arguments and working directory go
    // to the m_second handler, and this instance's window is left untouched.
    if (g_application_command_line_get_is_remote(cmdline)) {
        int argc = 0;
        g_auto(GStrv) argv = g_application_command_line_get_arguments(cmdline, &argc);
        std::vector<std::string> args(argv, argv + argc);
        const char* cwd = g_application_command_line_get_cwd(cmdline);
        if (self->m_second)
            self->m_second(*self, args, cwd ? cwd : "");
        return 0;
    }
    self->create_main_window();
    return 0;
}

std::expected<int, std::string> Shell::run(int argc, char** argv) {
    // The rendering variables must be in place before GTK initialises.
    choose_rendering();
    if (!gtk_init_check())
        return std::unexpected("cannot open a display");
    auto flags = G_APPLICATION_HANDLES_COMMAND_LINE;
    // Without a handler for second instances, each start runs as its own instance instead of
    // handing over to a running one.
    if (!m_second)
        flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
    m_app = GRef<GtkApplication>::adopt(gtk_application_new(m_config.identifier.c_str(), flags));
    g_signal_connect(m_app.get(), "command-line", G_CALLBACK(on_command_line), this);
    // A session that ends the program (logout, a service manager, kill) gets the same
    // orderly close as the close button, so the tunnel child never outlives us.
    auto on_signal = +[](gpointer self) -> gboolean {
        auto* shell = static_cast<Shell*>(self);
        // When close() returns true, ending is left to the window's own close; otherwise the
        // application quits at once. The source stays installed, so a repeated signal is handled
        // the same way.
        if (shell->m_main && shell->m_main->close())
            return G_SOURCE_CONTINUE;
        shell->quit();
        return G_SOURCE_CONTINUE;
    };
    guint signals[] = {g_unix_signal_add(SIGTERM, on_signal, this),
                       g_unix_signal_add(SIGINT, on_signal, this),
                       g_unix_signal_add(SIGHUP, on_signal, this)};
    int status = g_application_run(G_APPLICATION(m_app.get()), argc, argv);
    // The signal sources carry this as their data, so they are removed before run returns.
    for (guint id : signals)
        g_source_remove(id);
    // A setup error takes precedence over the application's exit status.
    if (!m_setup_error.empty())
        return std::unexpected(m_setup_error);
    return status;
}

} // namespace kiv::shell
