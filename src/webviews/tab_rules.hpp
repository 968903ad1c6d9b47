#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::webviews {

// Zoom factors outside 0.25 to 5 are brought to the nearer end.
double clamp_zoom(double factor);

// Why the shell refuses a web-view label (letters, digits, '-', '/', ':' and '_' only),
// or nothing when it takes it.
std::optional<std::string> label_error(std::string_view label);

// The key bridge's command id for a key pressed with Ctrl or Meta (and without Alt), by
// its physical `code`; nothing for keys the bridge leaves to the page.
std::optional<std::string> key_bridge_command(std::string_view code, bool shift);

// A file name for a download from the name a server suggests: its last path component,
// "file" when that is empty, "." or "..".
std::string download_file_name(std::string_view suggested);
// The n-th alternative of a taken name, however long: "report (2).pdf" for n = 2
// ("report.pdf" for 0).
std::string numbered_name(std::string_view name, int n);
// numbered_name within max_bytes: the part before the extension loses whole UTF-8
// characters from its end until it, the number and the extension fit (the extension goes
// too when not one character would be left before it); nothing when no character fits.
std::optional<std::string> fitted_name(std::string_view name, int n, size_t max_bytes);

// Lets a kiv-cmd navigation through only when the tab's top frame reported, shortly before
// or after, the key that asks for that very command. The engine reports the navigations
// of every frame alike, and a frame of another site can navigate itself to kiv-cmd://; it
// can't fake a key in the top frame, whose key reports come from a script world that no
// page can reach.
class KeyBridgeGate {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kWindow{1000};
    static constexpr size_t kMaxMarks = 16;

    // Both answer true when they complete a pair: the command then goes ahead.
    bool key_taken(std::string cmd, Clock::time_point now);
    bool navigation(std::string cmd, Clock::time_point now);

  private:
    struct Mark {
        std::string cmd;
        Clock::time_point at;
    };
    static void expire(std::deque<Mark>& marks, Clock::time_point now);
    static bool take(std::deque<Mark>& marks, const std::string& cmd, Clock::time_point now);
    static void add(std::deque<Mark>& marks, std::string cmd, Clock::time_point now);
    std::deque<Mark> m_keys;
    std::deque<Mark> m_navigations;
};

} // namespace kiv::webviews
