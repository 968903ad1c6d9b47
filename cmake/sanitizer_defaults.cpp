// The sanitizers' settings for every program of the sanitized build (make asan), compiled
// into each, so a program behaves the same whoever starts it: the test harness, CTest, the
// stress run or a developer's shell. $ASAN_OPTIONS and $UBSAN_OPTIONS still override them.
//
// Only our code is instrumented; GTK, GLib and the web engine run uninstrumented inside the
// same process, which is what the choices below are about.

extern "C" {

const char* __asan_default_options() {
    return
        // GTK, fontconfig and the engine keep allocations until exit on purpose; the leak
        // checker cannot tell those from ours and would fail every run.
        "detect_leaks=0:"
        // The engine's garbage collector scans the real thread stacks for pointers; frames
        // moved to ASan's fake stacks would hide them from it and get live objects collected.
        "detect_stack_use_after_return=0:"
        // JavaScriptCore installs SIGSEGV handlers of its own and passes on faults not its own.
        "allow_user_segv_handler=1:handle_segv=1:handle_sigbus=1:handle_sigfpe=1:"
        "handle_abort=1:handle_sigill=1:"
        "symbolize=1:print_summary=1";
}

const char* __ubsan_default_options() {
    // A report goes on with the run: the harness fails on its line, and later reports of the
    // same run are seen too.
    return "print_stacktrace=1:report_error_type=1:halt_on_error=0:print_summary=1";
}
}
