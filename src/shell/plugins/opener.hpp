#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "shell/call.hpp"

namespace kiv::shell::plugins {

// The script the shell adds to the interface's documents: a main-button click, without
// Alt or the Super key and not already handled by the page, on a link meant for a new
// window (target "_blank", or Ctrl or Shift held) to an http:, https:, mailto: or tel:
// address is cancelled and the address handed to opener.open_url.
extern const std::string_view opener_script;

// Opening with the system's default programs. Commands:
//
//   opener.open_url           {url}  → null once the default program has been started
//   opener.reveal_item_in_dir {path} → null
//
// open_url takes only mailto:, tel:, http:// and https:// URLs.
class Opener {
  public:
    using Launched = std::function<void(std::expected<void, std::string>)>;
    using Launcher = std::function<void(const std::string& uri, Launched done)>;
    // The system's default handler for the URI's scheme.
    static Launcher default_launcher();

    explicit Opener(Launcher launcher = default_launcher());

    void open_url(Call call);
    void reveal_item_in_dir(Call call);

  private:
    Launcher m_launch;
};

} // namespace kiv::shell::plugins
