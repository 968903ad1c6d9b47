#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "manifest/assets.hpp"
#include "manifest/config.hpp"
#include "shell/app_handle.hpp"
#include "shell/call.hpp"
#include "shell/webview_registry.hpp"

namespace kiv::shell {

class Shell;

enum class WindowEvent { CloseRequested, Destroyed };

// A plug-in adds shell commands, interface scripts or behaviour when it is installed.
class Plugin {
  public:
    virtual ~Plugin() = default;
    virtual void install(Shell& shell) = 0;
};

// Answers a program command; returns false for a name it does not know.
using InvokeHandler = std::function<bool(Call&)>;
using SetupHook = std::function<std::expected<void, std::string>(Shell&)>;
using ShellCommand = std::function<void(Call)>;
using SecondInstanceHandler =
    std::function<void(Shell&, const std::vector<std::string>& args, const std::string& cwd)>;

class MainWindow;

// Our web-view shell: the application, its window `main` with the interface web view,
// the web-view registry, the command bridge, events and the embedded assets.
class Shell final : public AppHandle {
  public:
    Shell(manifest::AppConfig config, const std::vector<manifest::Asset>& assets);
    ~Shell() override;
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    void add_plugin(std::unique_ptr<Plugin> plugin);
    void set_invoke_handler(InvokeHandler handler) { m_invoke = std::move(handler); }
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
    void add_command(std::string name, ShellCommand command);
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
    GtkApplication* application() const { return m_app; }
    MainWindow* main_window() const { return m_main.get(); }
    WebviewRegistry* webviews() const;
    // The window `main`'s GTK window (nothing before it exists).
    GtkWindow* main_gtk_window() const;

    // Dispatches a call that arrived over the bridge (also used by the test control).
    void dispatch(Call call);
    void quit();

    static Shell& from(AppHandle& app) { return static_cast<Shell&>(app); }

  private:
    friend class MainWindow;
    static int on_command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer self);
    static void on_startup(GApplication*, gpointer self);
    void create_main_window();
    void install_event_commands();
    void notify_window_event(WindowEvent e);
    void deliver(const std::string& event, const nlohmann::json& ids, const std::string& data);

    manifest::AppConfig m_config;
    const std::vector<manifest::Asset>& m_assets;
    GtkApplication* m_app = nullptr;
    std::unique_ptr<MainWindow> m_main;
    std::vector<std::unique_ptr<Plugin>> m_plugins;
    InvokeHandler m_invoke;
    SetupHook m_setup;
    std::function<void(Shell&)> m_before_window;
    SecondInstanceHandler m_second;
    std::function<void(const Call&)> m_observer;
    std::map<std::string, ShellCommand, std::less<>> m_commands;
    std::vector<std::string> m_interface_scripts;
    std::vector<std::function<void(WindowEvent)>> m_window_listeners;
    // event name → listener ids of the interface
    std::map<std::string, std::set<long long>, std::less<>> m_listeners;
    // event name → payloads (JSON text) that wait for a listener
    std::map<std::string, std::vector<std::string>, std::less<>> m_held;
    bool m_started = false;
    std::string m_setup_error;
};

} // namespace kiv::shell
