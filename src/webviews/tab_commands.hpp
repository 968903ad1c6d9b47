#pragma once

#include <webkit/webkit.h>

#include "shell/call.hpp"
#include "url/url.hpp"
#include "webviews/tab_args.hpp"

namespace kiv::shell {
class Shell;
}

namespace kiv::webviews {

// A new tab web view as webview_create makes it, not yet placed and with nothing loaded; the
// caller owns its floating reference. Main thread only.
WebKitWebView* build_tab_view(shell::Shell& shell, const WebviewCreateArgs& args);

// Loads url unless the navigation filter would cancel it (then only the filter's line is
// written). Main thread only.
void load_filtered(WebKitWebView* view, const url::Url& url);

// The tab web-view commands. Each runs as a task on a worker thread; the web-view work is
// handed to the main thread. Answers are null or an error string.

// Creates a tab web view at a rectangle, or only moves the one that has the label.
void webview_create(shell::Call call);
void webview_navigate(shell::Call call);
void webview_set_bounds(shell::Call call);
void webview_set_zoom(shell::Call call);
// Runs a script, as the body of a function, in the web view's top document; answers, once it
// has run, the short text it returned (or its promise settled with), else null.
void webview_eval(shell::Call call);
// Closes the web view; its label is free again when this answers.
void webview_destroy(shell::Call call);
// Gives a tab's page the keyboard focus, at once or as soon as the page comes into the window.
void webview_focus(shell::Call call);
// Clears the browsing data of the tabs' sessions and of every web view; the interface's
// own stored state stays.
void clear_browsing_data(shell::Call call);
// Tells the pages whether the interface is dark (`dark`), which they see as
// prefers-color-scheme. Runs on the main thread, at once.
void set_color_scheme(shell::Call call);

} // namespace kiv::webviews
