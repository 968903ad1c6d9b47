#pragma once

namespace kiv::shell {

// Test builds only: a fatal signal (a segfault, an abort, a bus error...) in the program
// attaches gdb to it and writes the backtrace of every thread to standard error, after a line
// "[kiv] crash: signal N in thread T"; then the signal takes its default course (the core dump
// included, where the system keeps one). A program that crashes in the test harness otherwise
// leaves nothing on its standard error to say where. Does nothing without gdb on the PATH, and
// under AddressSanitizer, which reports the crash itself.
void report_crashes();

} // namespace kiv::shell
