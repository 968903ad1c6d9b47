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
// The page's own navigations, taken by the engine rather than asked of the page, so that a page
// that doesn't answer still gives way (a tab's web process that has stopped answering is ended
// first): back and forward through its history, reload (`fromNetwork`: past the cache), stop.
void webview_go_back(shell::Call call);
void webview_go_forward(shell::Call call);
void webview_reload(shell::Call call);
void webview_stop(shell::Call call);
// Prints the page, with the toolkit's print dialog over the window.
void webview_print(shell::Call call);
// Ends a tab's web process (a page that doesn't answer); the tab shows its crash notice.
void webview_end_process(shell::Call call);
// The user's answer to a page's permission request (kiv-permission): `label`, `id`, `allow`.
// It holds for the request's site, and what it asked, until the program ends.
void permission_answer(shell::Call call);
// Cancels a running download by the id its kiv-download events carry.
void download_cancel(shell::Call call);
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
