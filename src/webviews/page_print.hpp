#pragma once

#include <webkit/webkit.h>

namespace kiv::webviews {

// Prints a page with the toolkit's print dialog over the view's window. The dialog is the
// program's own rather than the engine's, whose closing with Escape destroys its window twice;
// it runs by itself (no nested main loop), and the print job keeps the page's operation until
// it has printed. Main thread only.
void show_print_dialog(WebKitWebView* view);

} // namespace kiv::webviews
