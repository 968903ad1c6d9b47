#pragma once

namespace kiv::shell {

// Logical pixels relative to the client area of the window `main`.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

} // namespace kiv::shell
