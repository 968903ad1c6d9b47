// A small program that restarts itself (or exits, with $KIV_PROBE_EXIT_CODE) through
// ProcessControl, for the process tests. It
// reports each step to the file named by KIV_PROBE_REPORT. Its application id comes from
// KIV_PROBE_APP_ID, so each test run has a bus name of its own.

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/atomic_file.hpp"
#include "shell/plugins/process_control.hpp"

namespace {

// Opens the report for appending on each call, so lines from every image of the chain collect in
// one file. If the file can't be opened, the line is dropped.
void report(const std::string& line) {
    if (FILE* f = std::fopen(std::getenv("KIV_PROBE_REPORT"), "a")) {
        std::fprintf(f, "%s pid=%d\n", line.c_str(), static_cast<int>(getpid()));
        std::fclose(f);
    }
}

// Absolute path of this executable, set in main. It is both the file a replacement overwrites and
// the program the restart runs.
std::string exe_path;

void on_activate(GApplication* app, gpointer) {
    const char* gen = std::getenv("KIV_PROBE_GEN");
    // KIV_PROBE_GEN is set to 2 before the restart and survives into the new image. The second
    // image only reports and returns, taking no hold, so its run ends with status 0.
    if (gen && std::string(gen) == "2") {
        report("second primary");
        return;
    }
    report("first primary");
    setenv("KIV_PROBE_GEN", "2", 1);
    // The file is replaced before restarting, so the restart runs whatever now stands at exe_path.
    if (const char* replacement = std::getenv("KIV_PROBE_REPLACE_WITH"))
        kiv::platform::replace_file(exe_path, replacement, std::filesystem::perms(0755));

    kiv::shell::plugins::ProcessControl::Options o;
    o.executable = exe_path;
    o.stop_tunnel = [] {
        report("tunnel stopped");
    };
    o.application = app;
    // static keeps the control alive after this handler returns, while the restart or exit carries
    // on.
    static kiv::shell::plugins::ProcessControl control(std::move(o));
    // The hold stops g_application_run from returning before the call completes.
    g_application_hold(app);
    kiv::shell::Call call;
    // A reply reaching here means the process was neither replaced nor ended. It is reported and
    // the probe exits with 3, which no test expects.
    call.reply = kiv::shell::Reply([](kiv::shell::Answer a) {
        report("answered: " + (a.ok ? std::string("ok") : a.error));
        std::exit(3);
    });
    if (const char* code = std::getenv("KIV_PROBE_EXIT_CODE")) {
        call.name = "process.exit";
        call.args = {{"code", std::atoi(code)}};
        control.exit(std::move(call));
    } else {
        call.name = "process.restart";
        control.restart(std::move(call));
    }
}

} // namespace

int main(int argc, char** argv) {
    // realpath gives an absolute path even when the probe was started by a relative one. Otherwise
    // argv[0] is used as given.
    char* real = realpath(argv[0], nullptr);
    exe_path = real ? real : argv[0];
    std::free(real);
    GApplication* app =
        g_application_new(std::getenv("KIV_PROBE_APP_ID"), G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(app, "activate", G_CALLBACK(on_activate), nullptr);
    GError* error = nullptr;
    // Registering before run tells whether another instance already owns the id. A failure is
    // reported and ends the probe with status 2.
    if (!g_application_register(app, nullptr, &error)) {
        report(std::string("register failed: ") + error->message);
        return 2;
    }
    if (g_application_get_is_remote(app))
        report("found a running instance");
    int code = g_application_run(app, argc, argv);
    g_object_unref(app);
    return code;
}
