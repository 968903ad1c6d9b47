#pragma once

#include <optional>
#include <string_view>

namespace kiv::webviews {

// A key press as the toolkit reports it: the hardware keycode and the modifiers held.
// X11 and Wayland both report XKB keycodes (the Linux evdev code plus 8), which name a key's
// place on the keyboard whatever layout is active, so a shortcut holds on every layout.
struct KeyChord {
    unsigned keycode = 0;
    bool ctrl = false;
    bool meta = false;
    bool alt = false;
    bool shift = false;
};

// The browser command a press asks for, by the interface's own shortcut table (Ctrl or Meta
// held, Alt not), or one of the keys every browser gives its pages (F5 and Ctrl+R reload,
// Shift+F5 and Ctrl+Shift+R from the network, Alt+Left and Alt+Right through the history,
// Ctrl+P print): nothing for every other press, which belongs to the page.
std::optional<std::string_view> shortcut_command(const KeyChord& chord);

// Whether the interface takes the keyboard for what the command opens (the address field of a
// new tab or the focused one, the palette, the assistant, the find bar, the settings page): keys
// typed straight after it belong to the interface, not to the page the command came from.
bool command_takes_keyboard(std::string_view cmd);

} // namespace kiv::webviews
