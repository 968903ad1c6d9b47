#pragma once

#include "shell/call.hpp"

namespace kiv::webviews {

class TabViews;

// The tab web-view commands. Each runs as a task on a worker thread; the web-view work is
// handed to the main thread. Answers are null or an error string.

// Creates a tab web view at a rectangle, or only moves the one that has the label. A view made
// for the tab before the interface asked (the start-up page's, a window its opener's page
// opened) is taken over instead of a new one, when it was made for these switches.
void webview_create(TabViews& tabs, shell::Call call);
void webview_navigate(TabViews& tabs, shell::Call call);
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
void clear_browsing_data(TabViews& tabs, shell::Call call);
// Tells the pages whether the interface is dark (`dark`), which they see as
// prefers-color-scheme. Runs on the main thread, at once.
void set_color_scheme(shell::Call call);

} // namespace kiv::webviews
