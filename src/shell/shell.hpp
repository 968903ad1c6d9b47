#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "manifest/assets.hpp"
#include "manifest/config.hpp"
#include "shell/app_handle.hpp"
#include "shell/call.hpp"
#include "shell/command_table.hpp"
#include "shell/events.hpp"
#include "shell/gref.hpp"
#include "shell/main_window.hpp"
#include "shell/webview_registry.hpp"

namespace kiv::shell {

class Shell;
class InterfaceView;

// A plug-in adds shell commands, interface scripts or behaviour when it is installed.
class Plugin {
  public:
    virtual ~Plugin() = default;
    virtual void install(Shell& shell) = 0;
};

using SetupHook = std::function<std::expected<void, std::string>(Shell&)>;
using SecondInstanceHandler =
    std::function<void(Shell&, const std::vector<std::string>& args, const std::string& cwd)>;

// Our web-view shell: the application and its life, with the window `main` and the
// interface's web view in it, the one table of commands the interface calls, and the events
// it hears.
class Shell final : public AppHandle {
  public:
    Shell(manifest::AppConfig config, const std::vector<manifest::Asset>& assets);
    ~Shell() override;
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    void add_plugin(std::unique_ptr<Plugin> plugin);
    // Every command the interface can call: the shell's own, its plug-ins' and the program's.
    CommandTable& commands() { return m_commands; }
    void set_setup_hook(SetupHook hook) { m_setup = std::move(hook); }
    // Runs in the primary instance just before the window `main` is built, for work that
    // needs no window and starts sooner without waiting for one.
    void set_before_window_hook(std::function<void(Shell&)> hook) {
        m_before_window = std::move(hook);
    }
    void set_second_instance_handler(SecondInstanceHandler h) { m_second = std::move(h); }
    // Sees every call that reaches dispatch, before it runs (the test control's command log).
    void set_call_observer(std::function<void(const Call&)> observer) {
        m_observer = std::move(observer);
    }
    // A script run at document start in the interface web view, after the bridge's own.
    void add_interface_script(std::string js);
    void on_window_event(std::function<void(WindowEvent)> listener);

    // Builds the application and runs the event loop; the exit code, or the reason the
    // shell could not start.
    std::expected<int, std::string> run(int argc, char** argv);

    // AppHandle
    WindowHandle* window(std::string_view label) override;
    bool webview_exists(std::string_view label) override;
    void emit(std::string_view event, const nlohmann::json& payload) override;
    // Like emit, but while nobody listens for the event it waits, in order, for the first
    // listener: the interface subscribes a while after the program has started.
    void emit_when_heard(std::string_view event, const nlohmann::json& payload);
    void run_on_main(std::function<void()> fn) override;

    const manifest::AppConfig& config() const { return m_config; }
    GtkApplication* application() const { return m_app.get(); }
    MainWindow* main_window() const { return m_main.get(); }
    WebviewRegistry* webviews() const;
    // The window `main`'s GTK window (nothing before it exists).
    GtkWindow* main_gtk_window() const;

    // Dispatches a call that arrived over the bridge.
    void dispatch(Call call);
    void quit();

    static Shell& from(AppHandle& app) { return static_cast<Shell&>(app); }

  private:
    static int on_command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer self);
    void create_main_window();
    void add_app_commands();
    void notify_window_event(WindowEvent e);

    manifest::AppConfig m_config;
    const std::vector<manifest::Asset>& m_assets;
    GRef<GtkApplication> m_app;
    CommandTable m_commands;
    Events m_events;
    std::unique_ptr<InterfaceView> m_interface;
    std::unique_ptr<MainWindow> m_main;
    std::vector<std::unique_ptr<Plugin>> m_plugins;
    SetupHook m_setup;
    std::function<void(Shell&)> m_before_window;
    SecondInstanceHandler m_second;
    std::function<void(const Call&)> m_observer;
    std::vector<std::string> m_interface_scripts;
    std::vector<std::function<void(WindowEvent)>> m_window_listeners;
    std::string m_setup_error;
};

} // namespace kiv::shell
