/*
 * Maps a key press, given as a physical keycode plus modifiers, to a browser command name. Page
 * keys are matched first, then the interface's Ctrl or Meta table. command_takes_keyboard lists
 * the commands after which typing belongs to the interface.
 */
#include "webviews/shortcut_keys.hpp"

#include <utility>

namespace kiv::webviews {

namespace {

// XKB keycodes of the keys, named by the physical key they stand for.
enum Key : unsigned {
    // The digit rows are contiguous, so keycode - kDigit1 indexes kTabDigits. For example, keycode
    // 12 gives index 2, which is "tab-3".
    kDigit1 = 10, // Digit1 to Digit9 follow one another
    kDigit9 = 18,
    kDigit0 = 19,
    kMinus = 20,
    kEqual = 21,
    kTab = 23,
    kKeyW = 25,
    kKeyR = 27,
    kKeyT = 28,
    kKeyP = 33,
    kKeyD = 40,
    kKeyF = 41,
    kKeyJ = 44,
    kKeyK = 45,
    kKeyL = 46,
    kKeyB = 56,
    kComma = 59,
    kF5 = 71,
    kNumpadSubtract = 82,
    kNumpadAdd = 86,
    kNumpad0 = 90,
    kLeft = 113,
    kRight = 114,
};

// Searched in order. The main row and the numpad both have entries, so two keys map to one zoom
// command.
constexpr std::pair<unsigned, std::string_view> kPlain[] = {
    {kKeyT, "new-tab"},
    {kKeyW, "close-tab"},
    {kKeyJ, "ai"},
    {kKeyL, "focus-omnibox"},
    {kKeyK, "palette"},
    {kKeyB, "sidebar"},
    {kKeyF, "find"},
    {kKeyD, "bookmark"},
    {kComma, "settings"},
    {kEqual, "zoom-in"},
    {kNumpadAdd, "zoom-in"},
    {kMinus, "zoom-out"},
    {kNumpadSubtract, "zoom-out"},
    {kDigit0, "zoom-reset"},
    {kNumpad0, "zoom-reset"},
};

constexpr std::string_view kTabDigits[] = {"tab-1", "tab-2", "tab-3", "tab-4", "tab-5",
                                           "tab-6", "tab-7", "tab-8", "tab-9"};

// The keys every browser gives a page, which the interface's table leaves alone: reload,
// reload from the network, history and print.
std::optional<std::string_view> page_key_command(const KeyChord& chord) {
    // Meta counts as Ctrl throughout.
    const bool ctrl = chord.ctrl || chord.meta;
    if (chord.keycode == kF5 && !ctrl && !chord.alt)
        return chord.shift ? "hard-reload" : "reload";
    // Alt+Left and Alt+Right count only without Ctrl or Shift. Any other Alt-only chord returns
    // nothing at once.
    if (chord.alt && !ctrl && !chord.shift) {
        if (chord.keycode == kLeft)
            return "back";
        if (chord.keycode == kRight)
            return "forward";
        return std::nullopt;
    }
    if (!ctrl || chord.alt)
        return std::nullopt;
    if (chord.keycode == kKeyR)
        return chord.shift ? "hard-reload" : "reload";
    // Ctrl+Shift+P is not print and falls through to nothing.
    if (chord.keycode == kKeyP && !chord.shift)
        return "print";
    return std::nullopt;
}

} // namespace

std::optional<std::string_view> shortcut_command(const KeyChord& chord) {
    if (auto page = page_key_command(chord))
        return page;
    // From here on, Ctrl or Meta must be held and Alt must not be.
    if (!(chord.ctrl || chord.meta) || chord.alt)
        return std::nullopt;
    if (chord.keycode == kTab)
        return chord.shift ? "prev-tab" : "next-tab";
    // With Shift held, only T means anything, giving "reopen-tab". Ctrl+Shift+1 and similar chords
    // give nothing.
    if (chord.shift)
        return chord.keycode == kKeyT ? std::optional<std::string_view>("reopen-tab")
                                      : std::nullopt;
    if (chord.keycode >= kDigit1 && chord.keycode <= kDigit9)
        return kTabDigits[chord.keycode - kDigit1];
    for (auto [key, cmd] : kPlain)
        if (chord.keycode == key)
            return cmd;
    return std::nullopt;
}

// Found by a linear search of six names. Any other command, including an unknown one, gives false.
bool command_takes_keyboard(std::string_view cmd) {
    constexpr std::string_view kTaking[] = {"new-tab", "focus-omnibox", "palette",
                                            "ai",      "find",          "settings"};
    for (auto taking : kTaking)
        if (cmd == taking)
            return true;
    return false;
}

} // namespace kiv::webviews
