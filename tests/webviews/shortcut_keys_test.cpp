/*
 * Tests shortcut_command, which maps a key chord (an XKB keycode plus the Ctrl, Meta, Alt and
 * Shift flags) to a command name or to nothing, and command_takes_keyboard, which says whether a
 * command moves keyboard focus into the interface. The cases fall into two groups: the interface's
 * own table, and the few keys every page gets. Each group also lists near-miss chords that must
 * fall through to the page. Keys are matched by keycode, so the expected commands follow key
 * position rather than the character a layout assigns.
 */
#include "webviews/shortcut_keys.hpp"

#include <gtest/gtest.h>

namespace {

using kiv::webviews::command_takes_keyboard;
using kiv::webviews::KeyChord;
using kiv::webviews::shortcut_command;

// XKB keycodes as an X server or a Wayland compositor reports them for a PC keyboard.
enum : unsigned {
    Digit0 = 19,
    Digit1 = 10,
    Digit5 = 14,
    Digit9 = 18,
    Minus = 20,
    Equal = 21,
    Tab = 23,
    KeyW = 25,
    KeyR = 27,
    KeyT = 28,
    KeyP = 33,
    KeyA = 38,
    KeyD = 40,
    KeyF = 41,
    KeyJ = 44,
    KeyK = 45,
    KeyL = 46,
    KeyB = 56,
    Comma = 59,
    Numpad1 = 87,
    Numpad5 = 84,
    NumpadSubtract = 82,
    NumpadAdd = 86,
    Numpad0 = 90,
    Escape = 9,
    F5 = 71,
    Left = 113,
    Right = 114,
};

// One expectation: a chord paired with the command it should map to.
struct Case {
    KeyChord chord;
    const char* command; // nullptr: the press belongs to the page
};

// The aggregate order is keycode, ctrl, meta, alt, shift, as the hand-written chords below show;
// these helpers set only Ctrl, or Ctrl and Shift.
constexpr KeyChord ctrl(unsigned key) {
    return {key, true, false, false, false};
}
constexpr KeyChord ctrl_shift(unsigned key) {
    return {key, true, false, false, true};
}

// Taking the array by reference lets the template deduce N, and the trace prints every flag so a
// failing chord can be identified.
template <size_t N> void expect_commands(const Case (&cases)[N]) {
    for (const auto& c : cases) {
        auto got = shortcut_command(c.chord);
        SCOPED_TRACE(testing::Message()
                     << "keycode " << c.chord.keycode << " ctrl " << c.chord.ctrl << " meta "
                     << c.chord.meta << " alt " << c.chord.alt << " shift " << c.chord.shift);
        if (c.command)
            EXPECT_EQ(got, c.command);
        else
            EXPECT_FALSE(got) << *got;
    }
}

// The table accepts Ctrl, Meta or both, and never Alt. Shift is accepted only with Tab and T,
// where it selects the reverse or reopen command. Number-row digits 1 to 9 pick tabs and keypad
// digits 1 to 9 do not, but keypad add, subtract and 0 zoom like their main-row keys.
TEST(ShortcutKeys, TheInterfacesTableByPhysicalKey) {
    const Case cases[] = {
        {ctrl(Tab), "next-tab"},
        {ctrl_shift(Tab), "prev-tab"},
        {ctrl(KeyT), "new-tab"},
        {ctrl_shift(KeyT), "reopen-tab"},
        {ctrl(KeyW), "close-tab"},
        {ctrl(KeyJ), "ai"},
        {ctrl(KeyL), "focus-omnibox"},
        {ctrl(KeyK), "palette"},
        {ctrl(KeyB), "sidebar"},
        {ctrl(KeyF), "find"},
        {ctrl(KeyD), "bookmark"},
        {ctrl(Comma), "settings"},
        {ctrl(Equal), "zoom-in"},
        {ctrl(NumpadAdd), "zoom-in"},
        {ctrl(Minus), "zoom-out"},
        {ctrl(NumpadSubtract), "zoom-out"},
        {ctrl(Digit0), "zoom-reset"},
        {ctrl(Numpad0), "zoom-reset"},
        {ctrl(Digit1), "tab-1"},
        {ctrl(Digit5), "tab-5"},
        {ctrl(Digit9), "tab-9"},
        // Meta stands for Ctrl
        {{KeyT, false, true, false, false}, "new-tab"},
        {{Tab, false, true, false, true}, "prev-tab"},
        {{Digit1, true, true, false, false}, "tab-1"},
        // Shift takes only Tab and T
        {ctrl_shift(KeyW), nullptr},
        {ctrl_shift(KeyK), nullptr},
        {ctrl_shift(Digit1), nullptr},
        {ctrl_shift(Equal), nullptr},
        // Alt with either, or neither held
        {{KeyT, true, false, true, false}, nullptr},
        {{KeyT, false, true, true, false}, nullptr},
        {{Tab, true, false, true, false}, nullptr},
        {{KeyT, false, false, false, false}, nullptr},
        {{Tab, false, false, false, true}, nullptr},
        {{KeyK, false, false, true, false}, nullptr},
        // keys outside the table, the number pad's digits 1 to 9 among them
        {ctrl(KeyA), nullptr},
        {ctrl(Escape), nullptr},
        {ctrl(Numpad1), nullptr},
        {ctrl(Numpad5), nullptr},
        {ctrl(0), nullptr},
        {ctrl(255), nullptr},
    };
    expect_commands(cases);
}

// Each key needs its exact modifiers: F5 alone or with Shift, R with Ctrl or Meta (plus Shift for
// a hard reload), the arrows with Alt alone, and P with Ctrl alone. Any extra or missing modifier
// leaves the press to the page.
TEST(ShortcutKeys, TheKeysEveryPageGets) {
    const Case cases[] = {
        {{F5, false, false, false, false}, "reload"},
        {{F5, false, false, false, true}, "hard-reload"},
        {ctrl(KeyR), "reload"},
        {{KeyR, false, true, false, false}, "reload"},
        {ctrl_shift(KeyR), "hard-reload"},
        {{Left, false, false, true, false}, "back"},
        {{Right, false, false, true, false}, "forward"},
        {ctrl(KeyP), "print"},
        // other modifiers leave them to the page
        {{F5, true, false, false, false}, nullptr},
        {{F5, false, false, true, false}, nullptr},
        {{KeyR, true, false, true, false}, nullptr},
        {{KeyR, false, false, false, false}, nullptr},
        {ctrl_shift(KeyP), nullptr},
        {{Left, false, false, false, false}, nullptr},
        {ctrl(Left), nullptr},
        {{Left, false, false, true, true}, nullptr},
        {{Right, true, false, true, false}, nullptr},
    };
    expect_commands(cases);
}

// The first list must move keyboard focus to the interface; the second must not.
TEST(ShortcutKeys, CommandsThatHandTheKeyboardToTheInterface) {
    for (std::string_view cmd : {"new-tab", "focus-omnibox", "palette", "ai", "find", "settings"})
        EXPECT_TRUE(command_takes_keyboard(cmd)) << cmd;
    // The page keeps it, or the tab that comes to the front takes it.
    for (std::string_view cmd : {"reload", "back", "print", "close-tab", "next-tab", "tab-1",
                                 "reopen-tab", "zoom-in", "bookmark", "sidebar"})
        EXPECT_FALSE(command_takes_keyboard(cmd)) << cmd;
}

} // namespace
