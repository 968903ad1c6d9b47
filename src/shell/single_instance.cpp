/*
 * Wraps the callback for a second start of the program in a plug-in whose install only hands it to
 * the shell as its second-instance handler.
 */
#include "shell/single_instance.hpp"

namespace kiv::shell {

namespace {

class SingleInstance final : public Plugin {
  public:
    explicit SingleInstance(SecondInstanceHandler h) : m_handler(std::move(h)) {}
    void install(Shell& shell) override { shell.set_second_instance_handler(m_handler); }

  private:
    SecondInstanceHandler m_handler;
};

} // namespace

std::unique_ptr<Plugin> single_instance_plugin(SecondInstanceHandler on_second_instance) {
    return std::make_unique<SingleInstance>(std::move(on_second_instance));
}

} // namespace kiv::shell
