#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/try.hpp"

namespace kiv::shell {

// A top-level window as commands see it. Every operation answers the shell's error text
// when the window can no longer be reached.
class WindowHandle {
  public:
    virtual ~WindowHandle() = default;
    virtual std::expected<void, std::string> minimize() = 0;
    virtual std::expected<void, std::string> unminimize() = 0;
    virtual std::expected<bool, std::string> is_maximized() = 0;
    virtual std::expected<void, std::string> maximize() = 0;
    virtual std::expected<void, std::string> unmaximize() = 0;
    // A close request, as the system's close button makes: the close handler sees it.
    virtual std::expected<void, std::string> close() = 0;
    virtual std::expected<void, std::string> set_focus() = 0;
    // Moves the window with the pointer press that is holding it, once the pointer travels.
    virtual std::expected<void, std::string> start_dragging() = 0;

    // Restores a maximized window, maximizes any other; when the window can't be asked
    // whether it is maximized, nothing changes.
    std::expected<void, std::string> toggle_maximize() {
        auto maximized = TRY(is_maximized());
        return maximized ? unmaximize() : maximize();
    }
};

// The application as command bodies see it.
class AppHandle {
  public:
    virtual ~AppHandle() = default;
    virtual WindowHandle* window(std::string_view label) = 0;
    // Every web view counts: the interface's, the pop-ups and the tabs.
    virtual bool webview_exists(std::string_view label) = 0;
    // Sends an event to every listener; a failed emit is ignored.
    virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
    // Runs fn on the main thread (at once when already there).
    virtual void run_on_main(std::function<void()> fn) = 0;
};

} // namespace kiv::shell
