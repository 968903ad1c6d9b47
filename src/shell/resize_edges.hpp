#pragma once

#include <gtk/gtk.h>

namespace kiv::shell {

// The borders by which the pointer resizes an undecorated window: a few pixels along each
// edge and in each corner, above everything the window shows, each with its cursor and
// starting the window manager's resize from the press. A maximized or fullscreen window has
// none. They live as long as the window.
void add_resize_edges(GtkWindow* window, GtkOverlay* frame);

} // namespace kiv::shell
