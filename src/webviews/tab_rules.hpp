#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv::webviews {

// Zoom factors outside 0.25 to 5 are brought to the nearer end.
double clamp_zoom(double factor);

// A colour, each channel from 0 to 1.
struct Rgba {
    double red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const Rgba&) const = default;
};

// What a tab's web view is given to stand on, or nothing where the engine's own white stays (a
// tab without glass). A glass tab is see-through where the engine composites. Where it doesn't,
// a see-through view is never cleared between frames (scrolled text lands on the old), so a
// glass tab stands on the colour of the interface's page area instead: dark or light, as pages
// are told.
std::optional<Rgba> tab_background(bool glass, bool composites, bool dark);

// Why the shell refuses a web-view label (letters, digits, '-', '/', ':' and '_' only),
// or nothing when it takes it.
std::optional<std::string> label_error(std::string_view label);

// Whether a view waiting for its tab is the one that webview_create of label for address
// takes over: one named when it was made (a page's window, named for the tab it is to become)
// only by that label; one made without a name (the start-up page's) only by the address it
// was made for. A view named for one tab is never taken by another.
bool pending_view_fits(std::string_view waiting_label, std::string_view waiting_address,
                       std::string_view label, std::string_view address);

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

} // namespace kiv::webviews
