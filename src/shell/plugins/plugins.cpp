/*
 * Builds the shell's plug-ins from one template that turns a factory and a table of (command name,
 * member function) pairs into shell commands. Nothing is built when a plug-in is created. Its
 * factory runs only at install, with the Shell, so settings are read from shell.config() at that
 * point. An adjust callback, when one is given, can then change them. install makes the object and
 * registers one forwarding closure per table entry. It also adds the interface script when there
 * is one.
 */
#include "shell/plugins/plugins.hpp"

#include <optional>

#include "shell/plugins/http_fetch.hpp"
#include "shell/plugins/opener.hpp"
#include "shell/plugins/process_control.hpp"
#include "shell/plugins/updater.hpp"

namespace kiv::shell::plugins {

namespace {

// Registers each named method of the plug-in's object as a shell command. The object
// lives as long as the plug-in, which the shell keeps for its own lifetime.
template <class T> class CommandPlugin final : public Plugin {
  public:
    using Make = std::function<std::unique_ptr<T>(Shell&)>;
    using Method = void (T::*)(Call);
    CommandPlugin(Make make, std::vector<std::pair<const char*, Method>> commands,
                  std::optional<std::string_view> script = std::nullopt)
        : m_make(std::move(make)), m_commands(std::move(commands)), m_script(script) {}

    void install(Shell& shell) override {
        // The object is made here rather than in the constructor because the factory needs the
        // Shell. The closures below capture its raw pointer, so they depend on m_object staying
        // alive as long as the commands remain registered.
        m_object = m_make(shell);
        for (const auto& [name, method] : m_commands)
            shell.commands().add(name, [object = m_object.get(), method](Call call) {
                (object->*method)(std::move(call));
            });
        if (m_script)
            shell.add_interface_script(std::string(*m_script));
    }

  private:
    Make m_make;
    std::vector<std::pair<const char*, Method>> m_commands;
    // Only a view is kept, so the script's text must outlive the plug-in; opener_script is a
    // namespace-scope constant.
    std::optional<std::string_view> m_script;
    std::unique_ptr<T> m_object;
};

} // namespace

std::unique_ptr<Plugin> opener_plugin() {
    // Opener takes no settings, so its factory ignores the Shell.
    return std::make_unique<CommandPlugin<Opener>>(
        [](Shell&) { return std::make_unique<Opener>(); },
        std::vector<std::pair<const char*, void (Opener::*)(Call)>>{
            {"opener.open_url", &Opener::open_url},
            {"opener.reveal_item_in_dir", &Opener::reveal_item_in_dir}},
        opener_script);
}

std::unique_ptr<Plugin> http_fetch_plugin(std::function<void(HttpFetch::Options&)> adjust) {
    return std::make_unique<CommandPlugin<HttpFetch>>(
        [adjust](Shell& shell) {
            // adjust runs after the configuration is read, so whatever it sets overrides the
            // configured values.
            auto options = HttpFetch::from_config(shell.config());
            if (adjust)
                adjust(options);
            return std::make_unique<HttpFetch>(std::move(options));
        },
        std::vector<std::pair<const char*, void (HttpFetch::*)(Call)>>{
            {"http.fetch", &HttpFetch::fetch},
            {"http.fetch_send", &HttpFetch::fetch_send},
            {"http.fetch_read_body", &HttpFetch::fetch_read_body},
            {"http.fetch_cancel", &HttpFetch::fetch_cancel},
            {"http.fetch_cancel_body", &HttpFetch::fetch_cancel_body},
            {"http.set_shared_endpoint", &HttpFetch::set_shared_endpoint}});
}

std::unique_ptr<Plugin> updater_plugin(std::function<void(Updater::Options&)> adjust) {
    return std::make_unique<CommandPlugin<Updater>>(
        [adjust](Shell& shell) {
            auto options = Updater::from_config(shell.config());
            if (adjust)
                adjust(options);
            return std::make_unique<Updater>(std::move(options));
        },
        std::vector<std::pair<const char*, void (Updater::*)(Call)>>{
            {"updater.check", &Updater::check},
            {"updater.download", &Updater::download},
            {"updater.install", &Updater::install},
            {"updater.download_and_install", &Updater::download_and_install}});
}

std::unique_ptr<Plugin> process_plugin(std::function<void()> stop_tunnel) {
    return std::make_unique<CommandPlugin<ProcessControl>>(
        [stop_tunnel](Shell&) {
            // ProcessControl reads nothing from the configuration; its executable path comes from
            // defaults at install time.
            return std::make_unique<ProcessControl>(ProcessControl::defaults(stop_tunnel));
        },
        std::vector<std::pair<const char*, void (ProcessControl::*)(Call)>>{
            {"process.restart", &ProcessControl::restart},
            {"process.exit", &ProcessControl::exit}});
}

} // namespace kiv::shell::plugins
