#pragma once

#include "shell/shell.hpp"

namespace kiv::shell {

// Listens on the Unix socket named by $KIV_TEST_CONTROL for line-delimited JSON requests
// from end-to-end tests: {"id", "op": "eval", "webview", "js"} runs js as the body of an
// async function in that web view and answers its JSON value; {"op": "webviews"} lists
// the web views with their rectangles; {"op": "window"} describes the window `main`;
// {"op": "calls", "from"} lists the commands dispatched since the start, from that index
// on, each as {"cmd", "args"}.
// $KIV_TEST_UI_PRELUDE, when set, is a script run at document start in the interface web
// view before the interface's own.
// A crash of the program writes its backtrace to standard error (see report_crashes).
void install_test_control(Shell& shell);

} // namespace kiv::shell
